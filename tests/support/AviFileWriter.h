#pragma once

#include "support/MediaFileWriter.h"

#include <string>
#include <vector>

// Hand-made AVI files for the reader tests and the fuzz seeds.
namespace TestMedia {

struct AviStream {
    std::string type;    // "vids" or "auds"
    std::string handler; // four characters; "\0\0\0\0" for none
    uint32_t scale = 1;
    uint32_t rate = 25;
    uint32_t length = 0;
    uint32_t sampleSize = 0;
    Bytes format; // the "strf" body
};

struct AviChunk {
    int stream = 0;
    std::string kind; // "db", "dc" or "wb"
    Bytes data;
    bool key = true;
};

enum class AviIndex {
    relative, // "idx1" offsets from the "movi" list
    absolute, // "idx1" offsets from the file's start
    none,     // only the "movi" chunks
    openDml,  // the chunks split over "AVI " and "AVIX", standard indexes under super indexes
};

// A BITMAPINFOHEADER of the size, bit count and compression ("\0\0\0\0" for BI_RGB), and palette.
Bytes makeBitmapInfo(int32_t width, int32_t height, int bits, const std::string& compression,
                     const Bytes& palette = {});
// An AVI of the streams and chunks in order. odmlList: whether an OpenDML file says so in "hdrl".
Bytes makeAvi(const std::vector<AviStream>& streams, const std::vector<AviChunk>& chunks, AviIndex index,
              bool odmlList = true);

} // namespace TestMedia
