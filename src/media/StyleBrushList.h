#pragma once

#include "system/IniFile.h"

#include <d2d1.h>
#include <wrl/client.h>

#include <array>
#include <cstddef>
#include <functional>

namespace Media {

// The brushes of one window in the user-interface colours of style.conf [Color], made on first
// use on the window's render target. Controls reach a brush by its index. UI thread only.
class StyleBrushList {
public:
    enum class Brush : size_t {
        Background,
        WindowBorder,
        WindowSeparator,
        Grouping,
        GroupingHover,
        GroupingSelect,
        Border,
        BorderFocus,
        BorderSelect,
        BorderHalf,
        Footer,
        FooterProgress,
        FooterProgressBar,
        TitleHeader,
        Text,
        TextDisable,
        TextSelect,
        ButtonBody,
        ButtonBodyHover,
        ButtonBodyPress,
        ButtonBodyDisable,
        ButtonBodySelect,
        SliderCursor,
        TrackBarRange,
        ZoomGauge,
        ZoomGaugeHover,
        ZoomGaugeOff,
        ZoomGaugeOffHover,
        Layer,
        LayerHeader,
        LayerHover,
        LayerDisable,
        LayerRange,
        LayerRangeFrame,
        ObjectVideo,
        ObjectVideoSelect,
        ObjectVideoFilter,
        ObjectVideoFilterSelect,
        ObjectAudio,
        ObjectAudioSelect,
        ObjectAudioFilter,
        ObjectAudioFilterSelect,
        ObjectControl,
        ObjectControlSelect,
        ObjectAudioFade,
        ClippingObject,
        ClippingObjectMask,
        ObjectHover,
        ObjectSection,
        ObjectWaveform,
        ObjectWaveformSecond,
        FrameRangeSelect,
        FrameRangeOutside,
        FrameCursor,
        FrameCursorWide,
        PlayerCursor,
        GuideLine,
        GridLine,
        Anchor,
        AnchorLine,
        AnchorIn,
        AnchorOut,
        AnchorSelect,
        AnchorHover,
        AnchorEdge,
        HandleX,
        HandleY,
        HandleZ,
        HandleXHover,
        HandleYHover,
        HandleZHover,
        OutsideDisplay,
        LevelMeterRed,
        LevelMeterRedOff,
        LevelMeterYellow,
        LevelMeterYellowOff,
        LevelMeterGreen,
        LevelMeterGreenOff,
        Count
    };
    static constexpr size_t count = static_cast<size_t>(Brush::Count);

    // How an entry turns its key's value into a brush.
    enum class Kind { Solid, Element0, Element1, Gradient, Fade, Half };
    struct Entry {
        const char* key;
        Kind kind;
    };
    static const std::array<Entry, count> entries;

    // The value of a [Color] key; an absent key gives an empty value.
    using ColorReader = std::function<System::IniFile::VALUE(const char* key)>;
    // The colour a missing or malformed key is drawn in, so that a damaged style file shows
    // itself without stopping every paint.
    static constexpr D2D1_COLOR_F fallbackColor{1.0f, 0.0f, 1.0f, 1.0f};

    // Reads the setting service's style.conf.
    StyleBrushList();
    explicit StyleBrushList(ColorReader reader);
    StyleBrushList(const StyleBrushList&) = delete;
    StyleBrushList& operator=(const StyleBrushList&) = delete;

    // Brushes already made belong to the old target: they go, and come again on first use.
    void setTarget(ID2D1RenderTarget* target);
    // Draws on another target for a while: the brushes made so far are kept aside.
    void swap(StyleBrushList& other);
    ID2D1RenderTarget* getTarget() const { return target_; }

    // A solid or a gradient brush by its entry; gradients start and end at (0, 0) until the
    // user places them.
    ID2D1Brush* get(Brush brush);
    ID2D1SolidColorBrush* solid(Brush brush);
    ID2D1LinearGradientBrush* gradient(Brush brush);

    // The colours of an entry: one for solid kinds, both ends for gradients.
    struct Colors {
        D2D1_COLOR_F first;
        D2D1_COLOR_F last;
    };
    Colors readColors(Brush brush) const;

    // Brush makers over a key of the colour reader; each writes a new reference.
    void createBrush(const char* key, ID2D1SolidColorBrush** brush) const;
    void createBrushIndexed(const char* key, size_t index, ID2D1SolidColorBrush** brush) const;
    void createGradientBrush(const char* key, ID2D1LinearGradientBrush** brush) const;
    void createFadeBrush(const char* key, float factor, ID2D1LinearGradientBrush** brush) const;

private:
    D2D1_COLOR_F readElement(const char* key, size_t index, bool last) const;
    void makeSolid(const D2D1_COLOR_F& color, ID2D1SolidColorBrush** brush) const;
    void makeGradient(const D2D1_COLOR_F& first, const D2D1_COLOR_F& last, ID2D1LinearGradientBrush** brush) const;
    void make(size_t index, ID2D1Brush** brush) const;

    ColorReader reader_;
    std::array<Microsoft::WRL::ComPtr<ID2D1Brush>, count> brushes_;
    ID2D1RenderTarget* target_ = nullptr;
};

} // namespace Media
