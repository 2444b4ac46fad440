#pragma once

#include "effect/item/EffectItemCheck.h"
#include "effect/item/EffectItemColor.h"
#include "effect/item/EffectItemFontSelect.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/item/EffectItemSelect.h"
#include "effect/item/EffectItemText.h"
#include "effect/script/ScriptEffect.h"

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace Media {
class ResourceBuffer;
class TextDraw;
} // namespace Media

namespace Effect {

// "テキスト": lays its text out with the text drawer, after running the "<?code?>" blocks written
// in it, and gives the whole text as one picture or every character as an object of its own.
// Rendered on the video workers under the shared edit lock; items change on the UI thread.
class TextInput final : public ScriptEffect {
public:
    static constexpr const wchar_t* effectName = L"テキスト";
    // Longer texts are named by their first characters and "...".
    static constexpr size_t displayNameLength = 100;

    struct Decoration {
        const wchar_t* name;
        // Of the font size.
        float border;
        float shadow;
        bool roundJoins;
    };
    struct Alignment {
        const wchar_t* name;
        // Fractions of the text's width and height: -0.5 left or top, 0.5 right or bottom.
        float anchorX;
        float anchorY;
        // 0 start, 0.5 centre, 1 end of each line.
        float line;
        bool vertical;
    };
    static const std::array<Decoration, 7> decorations;
    static const std::array<Alignment, 18> alignments;

    TextInput();
    // Out of line: the kept picture's type is only declared here.
    ~TextInput() override;
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<TextInput>(); }
    // The script-effect resource, run by the default engine.
    void createCommonResource() override;
    // Takes the prototype's resource; the items stay this effect's own.
    void shareResource(const EffectBase& prototype) override;
    // A text holding a script block carries code.
    bool carriesCode() const override;

    ImagePtr inputVideo(Render::RenderContext& context) override;
    std::wstring getDisplayName() const override;
    bool procItemEvent(const ItemEvent& event) override;
    bool isDropFileSupported(const std::wstring& path) const override;
    void updateItemState() override;

    // The text with every block replaced, at its own place, by what run gives for its code.
    static std::wstring expandBlocks(std::wstring_view text, const std::function<std::wstring(std::wstring_view)>& run);
    // The name of a non-empty text: itself, or its first characters with line feeds as U+23CE,
    // other control characters as spaces and "..." after them.
    static std::wstring makeDisplayText(std::wstring_view text);

    // The values a text's picture is drawn from: the same values draw the same picture.
    struct TextLook {
        std::wstring text;
        std::wstring font;
        float size = 0;
        float border = 0;
        float shadow = 0;
        bool roundJoins = false;
        bool bold = false;
        bool italic = false;
        bool vertical = false;
        float line = 0;
        float letterSpacing = 0;
        float lineSpacing = 0;
        double elapsed = 0;
        double displaySpeed = 0;
        std::array<float, 4> fill{};
        std::array<float, 4> edge{};
        bool operator==(const TextLook&) const = default;
    };
    // The text with its blocks run and the items, at the context or, without one, at the
    // object's start with the first key values.
    TextLook describeText(Render::RenderContext* context);
    // The drawer of the look, reading the text from `text`, which must outlive it.
    static std::unique_ptr<::Media::TextDraw> makeTextDraw(const TextLook& look, const std::wstring& text);
    // The text drawer for the current text (describeText); the text it draws is kept in `laidText`.
    std::unique_ptr<::Media::TextDraw> buildTextDraw(Render::RenderContext* context, std::wstring& laidText);
    // One block's code to text; a failure is logged and gives nothing.
    std::wstring expandScript(Render::RenderContext* context, std::wstring_view code);
    // With automatic length on, a constant reveal speed and a single section: sets the object's
    // length to the time its last character needs to appear. True when the length was set.
    bool fitObjectLength(const ItemEvent& event);

    EffectItemNumber size{items, L"サイズ", 40, 1, 1000, 0.01};
    EffectItemNumber letterSpacing{items, L"字間", 0, -500, 500, 0.01};
    EffectItemNumber lineSpacing{items, L"行間", 0, -500, 500, 0.01};
    EffectItemNumber displaySpeed{items, L"表示速度", 0, 0, 100, 0.01};
    EffectItemFontSelect font{items, L"フォント", {}};
    EffectItemColor color{items, L"文字色", 255, 255, 255};
    EffectItemColor decorationColor{items, L"影・縁色", 0, 0, 0};
    EffectItemSelectButton decoration;
    EffectItemSelectButton alignment;
    EffectItemCheckButton bold{items, L"B", false, 0.8f, 0.9f};
    EffectItemCheckButton italic{items, L"I", false, 0.9f, 1.0f};
    EffectItemText text{items, L"テキスト", {}};
    EffectItemCheck individual{items, L"文字毎に個別オブジェクト", false};
    EffectItemCheck onPath{items, L"移動座標上に表示", false};
    EffectItemCheck autoLength{items, L"オブジェクトの長さを自動調節", false};

private:
    const Alignment& alignmentRow() const;
    // The last picture when the look is the same and nothing in the text moves with time.
    ImagePtr keptPicture(Render::RenderContext& context, const TextLook& look);
    void placeAnchor(Render::RenderContext& context, uint32_t width, uint32_t height) const;
    void drawCharacters(Render::RenderContext& context, ::Media::TextDraw& draw);

    // The last picture drawn and what it was drawn from: a frame whose look is the same takes a
    // share of it (copied only if a filter writes into it) instead of laying out and drawing the
    // text again. A new look draws a new picture; shares of the old one keep it.
    std::mutex drawnMutex_;
    TextLook drawnLook_;
    std::shared_ptr<const ::Media::ResourceBuffer> drawn_;
    // Whether that picture's text moves with time: then only the same moment may take it.
    bool drawnTimed_ = false;
    // The display name of a long or multi-line text; empty until asked for.
    mutable std::mutex nameMutex_;
    mutable std::wstring displayName_;
};

} // namespace Effect
