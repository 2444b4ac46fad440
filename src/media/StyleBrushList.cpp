/*
 * Builds Direct2D brushes for the UI colours on demand. Each Brush index selects an entry holding
 * a key and a kind. get() makes the brush the first time it is asked for, on the current target,
 * and caches it for later calls. Colours come from a reader function, which by default reads the
 * setting service's [Color] values; a value is split on commas, so one key can feed several
 * brushes or both ends of a gradient. setTarget clears the cache, so a target must be set before
 * the first get and again whenever the target changes.
 */
#include "media/StyleBrushList.h"

#include "setting/SettingService.h"
#include "system/Exception.h"
#include "system/Log.h"
#include "system/Singleton.h"

#include <algorithm>

namespace Media {

namespace {

using Kind = StyleBrushList::Kind;

// The place named by both failures of makeGradient.
constexpr const char* gradientPlace = "Resource::GradientBrush::create";

D2D1_COLOR_F toColor(const System::IniFile::RGBA& rgba)
{
    return D2D1::ColorF(rgba.r, rgba.g, rgba.b, rgba.a);
}

} // namespace

// Indexed by Brush, so its order must match the enum entry by entry. A key may appear under
// several kinds: Border serves both its plain brush and BorderHalf, and FooterProgress serves its
// first and second pieces.
const std::array<StyleBrushList::Entry, StyleBrushList::count> StyleBrushList::entries = {{
    {"Background", Kind::Solid},
    {"WindowBorder", Kind::Solid},
    {"WindowSeparator", Kind::Solid},
    {"Grouping", Kind::Solid},
    {"GroupingHover", Kind::Solid},
    {"GroupingSelect", Kind::Solid},
    {"Border", Kind::Solid},
    {"BorderFocus", Kind::Solid},
    {"BorderSelect", Kind::Solid},
    {"Border", Kind::Half},
    {"Footer", Kind::Solid},
    {"FooterProgress", Kind::Element0},
    {"FooterProgress", Kind::Element1},
    {"TitleHeader", Kind::Solid},
    {"Text", Kind::Solid},
    {"TextDisable", Kind::Solid},
    {"TextSelect", Kind::Solid},
    {"ButtonBody", Kind::Solid},
    {"ButtonBodyHover", Kind::Solid},
    {"ButtonBodyPress", Kind::Solid},
    {"ButtonBodyDisable", Kind::Solid},
    {"ButtonBodySelect", Kind::Solid},
    {"SliderCursor", Kind::Solid},
    {"TrackBarRange", Kind::Solid},
    {"ZoomGauge", Kind::Solid},
    {"ZoomGaugeHover", Kind::Solid},
    {"ZoomGaugeOff", Kind::Solid},
    {"ZoomGaugeOffHover", Kind::Solid},
    {"Layer", Kind::Solid},
    {"LayerHeader", Kind::Solid},
    {"LayerHover", Kind::Solid},
    {"LayerDisable", Kind::Solid},
    {"LayerRange", Kind::Solid},
    {"LayerRangeFrame", Kind::Solid},
    {"ObjectVideo", Kind::Gradient},
    {"ObjectVideoSelect", Kind::Solid},
    {"ObjectVideoFilter", Kind::Gradient},
    {"ObjectVideoFilterSelect", Kind::Solid},
    {"ObjectAudio", Kind::Gradient},
    {"ObjectAudioSelect", Kind::Solid},
    {"ObjectAudioFilter", Kind::Gradient},
    {"ObjectAudioFilterSelect", Kind::Solid},
    {"ObjectControl", Kind::Gradient},
    {"ObjectControlSelect", Kind::Solid},
    {"ObjectAudio", Kind::Fade},
    {"ClippingObject", Kind::Fade},
    {"ClippingObjectMask", Kind::Solid},
    {"ObjectHover", Kind::Solid},
    {"ObjectSection", Kind::Solid},
    {"ObjectWaveform", Kind::Element0},
    {"ObjectWaveform", Kind::Element1},
    {"FrameRangeSelect", Kind::Solid},
    {"FrameRangeOutside", Kind::Solid},
    {"FrameCursor", Kind::Solid},
    {"FrameCursorWide", Kind::Solid},
    {"PlayerCursor", Kind::Solid},
    {"GuideLine", Kind::Solid},
    {"GridLine", Kind::Solid},
    {"Anchor", Kind::Solid},
    {"AnchorLine", Kind::Solid},
    {"AnchorIn", Kind::Solid},
    {"AnchorOut", Kind::Solid},
    {"AnchorSelect", Kind::Solid},
    {"AnchorHover", Kind::Solid},
    {"AnchorEdge", Kind::Solid},
    {"HandleX", Kind::Solid},
    {"HandleY", Kind::Solid},
    {"HandleZ", Kind::Solid},
    {"HandleXHover", Kind::Solid},
    {"HandleYHover", Kind::Solid},
    {"HandleZHover", Kind::Solid},
    {"OutsideDisplay", Kind::Solid},
    {"LevelMeterRed", Kind::Element0},
    {"LevelMeterRed", Kind::Element1},
    {"LevelMeterYellow", Kind::Element0},
    {"LevelMeterYellow", Kind::Element1},
    {"LevelMeterGreen", Kind::Element0},
    {"LevelMeterGreen", Kind::Element1},
}};

StyleBrushList::StyleBrushList()
    : StyleBrushList([](const char* key) {
          const auto* settings = System::Singleton<Setting::SettingService>::find();
          return settings != nullptr ? settings->color.getValue(key) : System::IniFile::VALUE();
      })
{
}

StyleBrushList::StyleBrushList(ColorReader reader) : reader_(std::move(reader)) {}

// Only get calls this, with a slot that is still empty. The casts hand the typed makers the slot's
// ID2D1Brush pointer, an interface that both brush kinds derive from. A Fade entry is made with
// factor 0, so its start stop has the key's colour at alpha 0. A Half entry goes through
// readColors to take the halved alpha.
void StyleBrushList::make(size_t index, ID2D1Brush** brush) const
{
    const Entry& entry = entries[index];
    switch (entry.kind) {
    case Kind::Solid:
        createBrush(entry.key, reinterpret_cast<ID2D1SolidColorBrush**>(brush));
        break;
    case Kind::Element0:
    case Kind::Element1:
        createBrushIndexed(entry.key, entry.kind == Kind::Element0 ? 0 : 1,
                           reinterpret_cast<ID2D1SolidColorBrush**>(brush));
        break;
    case Kind::Gradient:
        createGradientBrush(entry.key, reinterpret_cast<ID2D1LinearGradientBrush**>(brush));
        break;
    case Kind::Fade:
        createFadeBrush(entry.key, 0.0f, reinterpret_cast<ID2D1LinearGradientBrush**>(brush));
        break;
    case Kind::Half:
        makeSolid(readColors(Brush(index)).first, reinterpret_cast<ID2D1SolidColorBrush**>(brush));
        break;
    }
}

void StyleBrushList::setTarget(ID2D1RenderTarget* target)
{
    // Every cached brush is released first, so a brush made on the old target is never handed out
    // for the new one.
    brushes_ = {};
    target_ = target;
}

void StyleBrushList::swap(StyleBrushList& other)
{
    // The reader stays with each list and only the cache and target trade places, so swapping back
    // restores the first target together with its brushes.
    std::swap(brushes_, other.brushes_);
    std::swap(target_, other.target_);
}

ID2D1Brush* StyleBrushList::get(Brush brush)
{
    Microsoft::WRL::ComPtr<ID2D1Brush>& slot = brushes_[static_cast<size_t>(brush)];
    // An empty slot means the brush has not been made since the last setTarget; each brush is made
    // at most once per target.
    if (!slot) {
        if (target_ == nullptr) {
            throw System::Exception::fromMessage("Media::StyleBrushList::get", "render target not created.");
        }
        make(static_cast<size_t>(brush), slot.GetAddressOf());
    }
    return slot.Get();
}

ID2D1SolidColorBrush* StyleBrushList::solid(Brush brush)
{
    // Element and Half entries count as solid, because make builds them with makeSolid.
    const Kind kind = entries[static_cast<size_t>(brush)].kind;
    if (kind == Kind::Gradient || kind == Kind::Fade) {
        throw System::Exception::fromMessage("Media::StyleBrushList::solid", "not a solid brush.");
    }
    return static_cast<ID2D1SolidColorBrush*>(get(brush));
}

ID2D1LinearGradientBrush* StyleBrushList::gradient(Brush brush)
{
    const Kind kind = entries[static_cast<size_t>(brush)].kind;
    if (kind != Kind::Gradient && kind != Kind::Fade) {
        throw System::Exception::fromMessage("Media::StyleBrushList::gradient", "not a gradient brush.");
    }
    return static_cast<ID2D1LinearGradientBrush*>(get(brush));
}

D2D1_COLOR_F StyleBrushList::readElement(const char* key, size_t index, bool last) const
{
    // An absent key reads as an empty value, which has one (empty) piece.
    const std::vector<System::IniFile::VALUE> pieces = reader_(key).split(",");
    // last picks the final piece, and index is clamped to it. For "a,b,c", index 1 gives b, index
    // 5 gives c, and last gives c. A one-piece value serves every index.
    const System::IniFile::VALUE& piece = pieces[last ? pieces.size() - 1 : std::min(index, pieces.size() - 1)];
    System::IniFile::RGBA rgba;
    // When a piece does not parse, a warning names the key and the fallback colour is returned, so
    // painting continues.
    if (!System::IniFile::parseRGBA(piece.text, rgba)) {
        System::Log::warn("Media::StyleBrushList::readElement", "style colour \"%s\" missing or malformed.", key);
        return fallbackColor;
    }
    return toColor(rgba);
}

StyleBrushList::Colors StyleBrushList::readColors(Brush brush) const
{
    const Entry& entry = entries[static_cast<size_t>(brush)];
    switch (entry.kind) {
    case Kind::Gradient:
        // The first piece is the start and the last piece is the end: "a,b,c" gives a and c, and a
        // single piece gives the same colour at both ends.
        return {readElement(entry.key, 0, false), readElement(entry.key, 0, true)};
    case Kind::Fade: {
        const D2D1_COLOR_F color = readElement(entry.key, 0, true);
        // Matches createFadeBrush with factor 0: the last piece's colour, fully transparent at the
        // start.
        return {D2D1::ColorF(color.r, color.g, color.b, 0.0f), color};
    }
    case Kind::Half: {
        // Reads the first piece and halves its alpha, so an opaque Border gives BorderHalf an
        // alpha of 0.5.
        D2D1_COLOR_F color = readElement(entry.key, 0, false);
        color.a *= 0.5f;
        return {color, color};
    }
    default: {
        const D2D1_COLOR_F color = readElement(entry.key, entry.kind == Kind::Element1 ? 1 : 0, false);
        return {color, color};
    }
    }
}

void StyleBrushList::makeSolid(const D2D1_COLOR_F& color, ID2D1SolidColorBrush** brush) const
{
    // target_ must already be set; get checks this before it calls make.
    const HRESULT result = target_->CreateSolidColorBrush(color, brush);
    if (FAILED(result)) {
        throw System::Exception::fromHResult("target->CreateSolidColorBrush", "Resource::ColorBrush::create", result);
    }
}

void StyleBrushList::makeGradient(const D2D1_COLOR_F& first, const D2D1_COLOR_F& last,
                                  ID2D1LinearGradientBrush** brush) const
{
    // Two stops, the first colour at 0 and the last at 1, clamped beyond both ends.
    const D2D1_GRADIENT_STOP stops[] = {{0.0f, first}, {1.0f, last}};
    Microsoft::WRL::ComPtr<ID2D1GradientStopCollection> collection;
    HRESULT result =
        target_->CreateGradientStopCollection(stops, 2, D2D1_GAMMA_2_2, D2D1_EXTEND_MODE_CLAMP, &collection);
    if (FAILED(result)) {
        throw System::Exception::fromHResult("target->CreateGradientStopCollection", gradientPlace, result);
    }
    // The brush holds its own reference to the stop collection, so the local one can be released
    // when the function returns.
    result = target_->CreateLinearGradientBrush(D2D1::LinearGradientBrushProperties({0, 0}, {0, 0}), collection.Get(),
                                                brush);
    if (FAILED(result)) {
        throw System::Exception::fromHResult("target->CreateLinearGradientBrush", gradientPlace, result);
    }
}

void StyleBrushList::createBrush(const char* key, ID2D1SolidColorBrush** brush) const
{
    makeSolid(readElement(key, 0, false), brush);
}

void StyleBrushList::createBrushIndexed(const char* key, size_t index, ID2D1SolidColorBrush** brush) const
{
    makeSolid(readElement(key, index, false), brush);
}

void StyleBrushList::createGradientBrush(const char* key, ID2D1LinearGradientBrush** brush) const
{
    makeGradient(readElement(key, 0, false), readElement(key, 0, true), brush);
}

void StyleBrushList::createFadeBrush(const char* key, float factor, ID2D1LinearGradientBrush** brush) const
{
    const D2D1_COLOR_F color = readElement(key, 0, true);
    // Only the start's alpha is scaled. With factor 0.5 on an opaque colour, the start stop has
    // alpha 0.5 and fades up to the full colour.
    makeGradient(D2D1::ColorF(color.r, color.g, color.b, color.a * factor), color, brush);
}

} // namespace Media
