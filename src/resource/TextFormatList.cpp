/*
 * Holds ten text formats, each made by its generator the first time its TextFormat is used. Nine
 * of them read "size" or "size,family" from [Font] through fontValue; ControlSmall is derived from
 * Control instead. The generators capture this, so the list must stay where it was built.
 */
#include "resource/TextFormatList.h"

namespace Resource {

namespace {

// Aligned with Index. ControlSmall has no [Font] key because its generator never reads one.
constexpr const char* keys[10] = {"Control",   nullptr,      "EditControl", "LayerObject", "PreviewTime",
                                  "TimeGauge", "LevelMeter", "Footer",      "TextEdit",    "Log"};

} // namespace

TextFormatList::TextFormatList(FontValue fontValue, std::wstring defaultFamily)
    : fontValue(std::move(fontValue)), defaultFamily(std::move(defaultFamily)),
      formats{TextFormat([this](IDWriteTextFormat** f) { *f = fromSetting(keys[0]); }),
              TextFormat([this](IDWriteTextFormat** f) {
                  // createResource makes Control first if it has not been used yet. The small
                  // format takes Control's family and 0.8 of its size, e.g. 12 gives 9.6.
                  TextFormat& control = formats[Control];
                  const float size = control.createResource()->GetFontSize();
                  *f = TextFormat::create(control.getName(), size * 0.8f);
              }),
              TextFormat([this](IDWriteTextFormat** f) { *f = fromSetting(keys[2]); }),
              TextFormat([this](IDWriteTextFormat** f) { *f = fromSetting(keys[3]); }),
              TextFormat([this](IDWriteTextFormat** f) { *f = fromSetting(keys[4]); }),
              TextFormat([this](IDWriteTextFormat** f) { *f = fromSetting(keys[5]); }),
              TextFormat([this](IDWriteTextFormat** f) { *f = fromSetting(keys[6]); }),
              TextFormat([this](IDWriteTextFormat** f) { *f = fromSetting(keys[7]); }),
              TextFormat([this](IDWriteTextFormat** f) { *f = fromSetting(keys[8]); }),
              TextFormat([this](IDWriteTextFormat** f) { *f = fromSetting(keys[9]); })}
{
}

IDWriteTextFormat* TextFormatList::fromSetting(const char* key)
{
    const std::vector<System::IniFile::VALUE> parts = fontValue(key).split(",");
    const float size = parts[0].toFloat();
    // E.g. "12" gives size 12 in defaultFamily. A second field names the family, and any further
    // fields are ignored.
    const std::wstring family = parts.size() >= 2 ? parts[1].toString() : defaultFamily;
    return TextFormat::create(family, size);
}

} // namespace Resource
