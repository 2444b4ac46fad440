/*
 * Turns the YUV2RGB and RGB2YUV sections of a configuration into two file-level tables of colour
 * entries, each parsed from eleven comma-separated fields: a name, a height threshold and a 3 × 3
 * matrix. At load time each entry's matrix is expanded into three shader matrices, for limited
 * range, full range and YC48 input. InitializeColorTable fills both tables, and the accessors and
 * name lookups see only what it last loaded. Callers then pick an entry by a 1-based colour space
 * or by picture height.
 */
#include "media/YUVformat.h"

#include "system/Exception.h"
#include "system/Log.h"
#include "system/Text.h"

#include <algorithm>
#include <unordered_map>

namespace Media {

namespace {

constexpr const char* tablePlace = "Media::YUVformat::InitializeColorTable";
// A YC48 luma of 4096 is full scale; the texture holds it as 4096 / 32767.
constexpr double yc48Scale = 32767.0 / 4096.0;

// Entries keep configuration order, and names maps each name to its index in entries. readTable
// rebuilds both together, so those indexes stay valid.
struct TableData {
    std::vector<YUVformat::ColorValues> entries;
    std::unordered_map<std::wstring, size_t> names;
};

TableData decoding;
TableData encoding;

using Rows = double[3][3];

YUVformat::Matrix makeMatrix(const double rows[3][4], const double offset[3])
{
    YUVformat::Matrix matrix{};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            matrix.transform[r][c] = float(rows[r][c]);
        }
        matrix.offset[r] = float(offset[r]);
    }
    // Alpha becomes 1 when decoding and passes through encoding.
    matrix.transform[3][3] = 1;
    return matrix;
}

// Config rows list Y, Cb, Cr coefficients. Limited range stretches 219 luma steps and 224 chroma
// steps to 255, so a luma coefficient of 1.0 becomes 255 / 219 ≈ 1.164. The YC48 matrix keeps the
// config column order and scales by about 8.
void deriveDecoding(YUVformat::ColorValues& values, const Rows m)
{
    // 8-bit input arrives in texture channel order (Cb, Y, Cr).
    double limited[3][4], full[3][4], yc48[3][4];
    for (int r = 0; r < 3; ++r) {
        const double limitedRow[4] = {m[r][1] * 255 / 224, m[r][0] * 255 / 219, m[r][2] * 255 / 224, 0};
        const double fullRow[4] = {m[r][1], m[r][0], m[r][2], 0};
        const double yc48Row[4] = {m[r][0] * yc48Scale, m[r][1] * yc48Scale, m[r][2] * yc48Scale, 0};
        std::copy(limitedRow, limitedRow + 4, limited[r]);
        std::copy(fullRow, fullRow + 4, full[r]);
        std::copy(yc48Row, yc48Row + 4, yc48[r]);
    }
    // Offsets follow the same Cb, Y, Cr column order: chroma is centred on 128 / 255, and only
    // limited luma loses its 16 / 255 floor.
    const double limitedOffset[3] = {-128.0 / 255, -16.0 / 255, -128.0 / 255};
    const double fullOffset[3] = {-128.0 / 255, 0, -128.0 / 255};
    const double noOffset[3] = {0, 0, 0};
    values.limited = makeMatrix(limited, limitedOffset);
    values.full = makeMatrix(full, fullOffset);
    values.yc48 = makeMatrix(yc48, noOffset);
}

// Scales whole rows instead of columns: the Y row by 219 / 255 and both chroma rows by 224 / 255.
// YC48 divides, so 1.0 becomes 4096 / 32767 ≈ 0.125.
void deriveEncoding(YUVformat::ColorValues& values, const Rows m)
{
    double limited[3][4], full[3][4], yc48[3][4];
    for (int r = 0; r < 3; ++r) {
        const double limitedScale = r == 0 ? 219.0 / 255 : 224.0 / 255;
        for (int c = 0; c < 3; ++c) {
            limited[r][c] = m[r][c] * limitedScale;
            full[r][c] = m[r][c];
            yc48[r][c] = m[r][c] / yc48Scale;
        }
        limited[r][3] = full[r][3] = yc48[r][3] = 0;
    }
    const double limitedOffset[3] = {16.0 / 255, 128.0 / 255, 128.0 / 255};
    const double fullOffset[3] = {0, 128.0 / 255, 128.0 / 255};
    const double noOffset[3] = {0, 0, 0};
    values.limited = makeMatrix(limited, limitedOffset);
    values.full = makeMatrix(full, fullOffset);
    values.yc48 = makeMatrix(yc48, noOffset);
}

// Reads keys "0", "1" and onward up to "99", and stops at the first missing key, so keys 0, 1 and
// 3 give two entries. A malformed entry throws from the ColorValues constructor, and the entries
// read before it stay in the table.
void readTable(const System::IniFile& conf, const char* section, YUVformat::Table kind, TableData& data)
{
    data.entries.clear();
    data.names.clear();
    data.names.rehash(8);
    data.names.max_load_factor(1);
    const System::IniFile::SectionRef values = conf.getSection(section);
    for (int key = 0; key < 100; ++key) {
        const System::IniFile::VALUE* value = values.getValues().find(std::to_string(key));
        if (value == nullptr) {
            break;
        }
        data.entries.emplace_back(*value, kind);
        const std::wstring& name = data.entries.back().name;
        // A repeated name keeps its first entry.
        data.names.emplace(name, data.entries.size() - 1);
        System::Log::info(tablePlace, kind == YUVformat::Table::Decoding ? "[YUV2RGB] %d: %s" : "[RGB2YUV] %d: %s", key,
                          System::wideToAnsi(name).c_str());
    }
    if (data.entries.empty()) {
        throw System::Exception::fromMessage(tablePlace, "no yuv color setting", section);
    }
}

// Returns index + 1 so that 0 can mean no match. A name at index 2 gives 3, which selectColorTable
// turns back into entry 2.
int findName(const TableData& data, const std::wstring& name)
{
    if (name.empty()) {
        return 0;
    }
    const auto found = data.names.find(name);
    return found == data.names.end() ? 0 : int(found->second) + 1;
}

} // namespace

YUVformat::ColorValues::ColorValues(const System::IniFile::VALUE& value, Table table)
{
    // The nine numbers after the name and threshold are stored row by row, so field 6 (i = 4)
    // lands in m[1][1].
    const std::vector<System::IniFile::VALUE> fields = value.split(",");
    if (fields.size() != 11) {
        throw System::Exception::fromMessageFormat("Media::YUVformat::ColorValues::ColorValues",
                                                   "yuv color setting invalid", L"%s", value.getPlaceText().c_str());
    }
    name = fields[0].toString();
    threshold = fields[1].toInt();
    Rows m;
    for (int i = 0; i < 9; ++i) {
        m[i / 3][i % 3] = fields[size_t(2 + i)].toDouble();
    }
    if (table == Table::Decoding) {
        deriveDecoding(*this, m);
    } else {
        deriveEncoding(*this, m);
    }
}

void YUVformat::InitializeColorTable(const System::IniFile& systemConf)
{
    readTable(systemConf, "YUV2RGB", Table::Decoding, decoding);
    readTable(systemConf, "RGB2YUV", Table::Encoding, encoding);
}

const std::vector<YUVformat::ColorValues>& YUVformat::decodingTable()
{
    return decoding.entries;
}

const std::vector<YUVformat::ColorValues>& YUVformat::encodingTable()
{
    return encoding.entries;
}

size_t YUVformat::findColorTable(const std::vector<ColorValues>& table, int height)
{
    // Entry 0 is the fallback and is never compared with height. With thresholds 0, 720 and 1080
    // and a height of 900, entry 1 qualifies and entry 2 does not, so 1 is returned.
    size_t chosen = 0;
    for (size_t i = 1; i < table.size(); ++i) {
        if (height >= table[i].threshold && table[i].threshold >= table[chosen].threshold) {
            chosen = i;
        }
    }
    return chosen;
}

size_t YUVformat::selectColorTable(const std::vector<ColorValues>& table, int colorSpace, int height)
{
    // A negative colorSpace also chooses by height. Colour space 3 on a two-entry table asks for
    // index 2, which is capped to 1; an empty table yields 0.
    const size_t index = colorSpace > 0 ? size_t(colorSpace - 1) : findColorTable(table, height);
    return table.empty() ? 0 : std::min(index, table.size() - 1);
}

int YUVformat::findColorSpace(const std::wstring& name)
{
    return findName(encoding, name);
}

int YUVformat::findDecodingColorSpace(const std::wstring& name)
{
    return findName(decoding, name);
}

} // namespace Media
