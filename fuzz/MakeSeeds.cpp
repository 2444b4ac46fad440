// Writes the starting corpus of each fuzz target: the same hand-made files the reader tests use.
#include "support/AviFileWriter.h"
#include "support/MediaFileWriter.h"
#include "support/PngWriter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Creates the folder if it is missing and writes the bytes as a binary file, replacing any earlier
// file of that name.
void save(const std::filesystem::path& folder, const std::string& name, const TestMedia::Bytes& bytes)
{
    std::filesystem::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Fills width x height x (bits / 8) bytes with i * 37 truncated to a byte. For example, 5 x 3 at
// 24 bits gives 45 bytes, and i = 7 gives 259, stored as 3.
TestMedia::Picture makePicture(uint32_t width, uint32_t height, int bits)
{
    TestMedia::Picture picture{width, height, bits, {}};
    for (uint32_t i = 0; i < width * height * uint32_t(bits / 8); ++i) {
        picture.pixels.push_back(uint8_t(i * 37));
    }
    return picture;
}

} // namespace

int main(int argc, char** argv)
{
    // Exactly one argument, the corpus root; anything else exits with 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds <folder>\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    // The same 400 bytes serve as the sample data of every wave seed.
    const TestMedia::Bytes samples(400, 0x5A);
    save(root / "wave", "pcm16.wav", TestMedia::makeWave({1, 2, 8000, 0, 0, 16, {}}, samples));
    save(root / "wave", "pcm24.wav", TestMedia::makeWave({1, 1, 8000, 0, 0, 24, {}}, samples));
    save(root / "wave", "float.wav", TestMedia::makeWave({3, 2, 8000, 0, 0, 32, {}}, samples));
    save(root / "wave", "ima.wav", TestMedia::makeWave({0x11, 1, 11025, 5600, 224, 4, {0xB9, 0x01}}, samples));
    save(root / "wave", "pcm8.wav", TestMedia::makeWave({1, 1, 8000, 0, 0, 8, {}}, samples));
    // For each of 24 and 32 bits, writes three BMP variants named up, down and v5, and two TGA
    // variants named bottom and top.
    for (const int bits : {24, 32}) {
        const std::string suffix = std::to_string(bits) + ".bmp";
        save(root / "bmp", "up" + suffix, TestMedia::makeBmp(makePicture(5, 3, bits)));
        save(root / "bmp", "down" + suffix, TestMedia::makeBmp(makePicture(5, 3, bits), true));
        save(root / "bmp", "v5" + suffix, TestMedia::makeBmp(makePicture(2, 2, bits), false, true));
        const std::string tga = std::to_string(bits) + ".tga";
        save(root / "tga", "bottom" + tga, TestMedia::makeTga(makePicture(5, 3, bits), false));
        save(root / "tga", "top" + tga, TestMedia::makeTga(makePicture(5, 3, bits), true));
    }
    TestPng::Options png;
    png.width = 3;
    png.height = 2;
    // The pixel bytes are 3 x 2 x 4 = 24, matching the 3 x 2 size set above.
    save(root / "picture", "rgba.png", TestPng::write(png, TestMedia::Bytes(3 * 2 * 4, 0x40)));
    save(root / "picture", "header.png", TestPng::headerOnly(7, 5));
    save(root / "picture", "gray.gif", TestMedia::makeGif(3, 2, {0, 0, 0, 255, 255, 255}, {0, 1, 0, 1, 0, 1}));
    // The picture corpus repeats two of the BMPs, so that target also starts from BMP files.
    save(root / "picture", "up24.bmp", TestMedia::makeBmp(makePicture(5, 3, 24)));
    save(root / "picture", "v5.bmp", TestMedia::makeBmp(makePicture(2, 2, 32), false, true));
    // Start of image, an application segment, then a baseline frame header of 5 x 3.
    save(root / "picture", "frame.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x00, 0x00, 0xFF, 0xC0, 0x00, 0x0B,
                                         0x08, 0x00, 0x03, 0x00, 0x05, 0x01, 0x01, 0x11, 0x00, 0xFF, 0xD9});
    // One video stream of 5 x 3 at 24 bits and one audio stream with its own format chunk,
    // numbered 0 and 1 by their order here.
    const std::vector<TestMedia::AviStream> streams = {
        {"vids", std::string(4, '\0'), 1, 25, 3, 0, TestMedia::makeBitmapInfo(5, 3, 24, std::string(4, '\0'))},
        {"auds", std::string(4, '\0'), 4, 32000, 300, 4, TestMedia::makeFormatChunk({1, 2, 8000, 0, 0, 16, {}})}};
    std::vector<TestMedia::AviChunk> chunks;
    // Three rounds of a 48-byte video chunk followed by a 400-byte audio chunk. Only the first
    // video chunk uses "db" and has its last field true; every audio chunk has it true.
    for (int f = 0; f < 3; ++f) {
        chunks.push_back({0, f == 0 ? "db" : "dc", TestMedia::Bytes(48, uint8_t(f + 1)), f == 0});
        chunks.push_back({1, "wb", TestMedia::Bytes(400, uint8_t(f + 7)), true});
    }
    // The same streams and chunks are written under each of the four index layouts, so the AVI
    // target starts with every index kind.
    const std::pair<const char*, TestMedia::AviIndex> layouts[] = {{"relative.avi", TestMedia::AviIndex::relative},
                                                                   {"absolute.avi", TestMedia::AviIndex::absolute},
                                                                   {"walk.avi", TestMedia::AviIndex::none},
                                                                   {"opendml.avi", TestMedia::AviIndex::openDml}};
    for (const auto& [name, index] : layouts) {
        save(root / "avi", name, TestMedia::makeAvi(streams, chunks, index));
    }
    return 0;
}
