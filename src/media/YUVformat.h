#pragma once

#include "system/IniFile.h"

#include <cstddef>
#include <string>
#include <vector>

namespace Media {

// The YUV colour tables of system.conf: "YUV2RGB" decodes pictures, "RGB2YUV" encodes frames.
// Built once while the Direct3D service starts and only read afterwards, from any thread.
class YUVformat {
public:
    // The 80-byte constants of the colour-matrix shaders: rows of a 4 x 4 matrix and an offset.
    struct Matrix {
        float transform[4][4];
        float offset[4];
    };
    static_assert(sizeof(Matrix) == 80);

    enum class Table { Decoding, Encoding };

    // One "name,threshold,m0,...,m8" entry with the matrices derived for each layout.
    struct ColorValues {
        ColorValues(const System::IniFile::VALUE& value, Table table);

        std::wstring name;
        Matrix limited;
        Matrix full;
        Matrix yc48;
        int threshold = 0;
    };

    // Throws "no yuv color setting" when a table stays empty, "yuv color setting invalid" for a
    // malformed entry.
    static void InitializeColorTable(const System::IniFile& systemConf);

    static const std::vector<ColorValues>& decodingTable();
    static const std::vector<ColorValues>& encodingTable();

    // The entry with the largest threshold not above height (ties: the later one); 0 when fewer than 2.
    static size_t findColorTable(const std::vector<ColorValues>& table, int height);
    // colorSpace 0 chooses by height, k > 0 is entry k - 1 (capped at the last entry).
    static size_t selectColorTable(const std::vector<ColorValues>& table, int colorSpace, int height);
    // The encoding entry named name as index + 1; 0 for an empty or unknown name.
    static int findColorSpace(const std::wstring& name);
    // The same over the decoding names (the YUV items of media inputs).
    static int findDecodingColorSpace(const std::wstring& name);
};

} // namespace Media
