/*
 * Builds the text object's picture. describeText runs each "<?code?>" block of the text through
 * the script runner and gathers the items' values at the frame into a TextLook. makeTextDraw turns
 * that look into a text drawer, and inputVideo then returns one picture of the whole text or hands
 * off to drawCharacters. The last whole picture and its look are kept under drawnMutex_, so a
 * later frame with an equal look takes a share instead of drawing again. Item events reset the
 * cached display name, load dropped text files and, through fitObjectLength, resize the object to
 * the time its last character appears.
 */
#include "effect/input/TextInput.h"

#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "effect/ScriptRunner.h"
#include "effect/input/MediaEdit.h"
#include "effect/input/TextPattern.h"
#include "effect/movement/MovementBase.h"
#include "media/ResourceBuffer.h"
#include "media/TextDraw.h"
#include "render/context/RenderContext.h"
#include "system/Exception.h"
#include "system/File.h"
#include "system/Log.h"
#include "system/Text.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

namespace Effect {

namespace {

// Source name passed with the warnings that expandScript logs.
constexpr const char* expandPlace = "Effect::TextInput::expandScript";

// The choice list of a table's names, in row order.
template <class Row, size_t N> EffectItemSelect::SharedList makeChoiceList(const std::array<Row, N>& rows)
{
    EffectItemSelect::SharedList list;
    for (size_t i = 0; i < N; ++i) {
        // A choice's value is its row index, so alignmentRow and describeText can index the same
        // table with the selected value.
        list.append(static_cast<int>(i), rows[i].name);
    }
    return list;
}

const EffectItemSelect::SharedList& decorationList()
{
    // Built once on first use; the static keeps the list alive for the pointer each effect's
    // decoration item holds.
    static const EffectItemSelect::SharedList list = makeChoiceList(TextInput::decorations);
    return list;
}

const EffectItemSelect::SharedList& alignmentList()
{
    static const EffectItemSelect::SharedList list = makeChoiceList(TextInput::alignments);
    return list;
}

D2D1_COLOR_F toColor(const Media::RGBF& color)
{
    // Alpha is fixed at opaque; the RGBF channels pass through unchanged.
    return D2D1::ColorF(color.r, color.g, color.b, 1.0f);
}

D2D1_COLOR_F itemColor(const EffectItemColor& item)
{
    // Item channels are 0 to 255 and are scaled to 0 to 1, e.g. 255 gives 1.0 and 128 about 0.502;
    // used when there is no render context to evaluate the color at a frame.
    return D2D1::ColorF(item.r / 255.0f, item.g / 255.0f, item.b / 255.0f, 1.0f);
}

} // namespace

// Columns are name, border and shadow as fractions of the font size, and whether edge joins are
// round. Row 0 has neither border nor shadow, which is why describeText gives it the fill color as
// its edge.
const std::array<TextInput::Decoration, 7> TextInput::decorations = {{
    {L"標準文字", 0.0f, 0.0f, true},
    {L"影付き文字", 0.0f, 1.0f, true},
    {L"影付き文字(薄)", 0.0f, 0.5f, true},
    {L"縁取り文字", 0.15f, 0.0f, true},
    {L"縁取り文字(細)", 0.075f, 0.0f, true},
    {L"縁取り文字(太)", 0.225f, 0.0f, true},
    {L"縁取り文字(角)", 0.075f, 0.0f, false},
}};

const std::array<TextInput::Alignment, 18> TextInput::alignments = {{
    {L"左寄せ[上]", -0.5f, -0.5f, 0.0f, false},
    {L"中央揃え[上]", 0.0f, -0.5f, 0.5f, false},
    {L"右寄せ[上]", 0.5f, -0.5f, 1.0f, false},
    {L"左寄せ[中]", -0.5f, 0.0f, 0.0f, false},
    {L"中央揃え[中]", 0.0f, 0.0f, 0.5f, false},
    {L"右寄せ[中]", 0.5f, 0.0f, 1.0f, false},
    {L"左寄せ[下]", -0.5f, 0.5f, 0.0f, false},
    {L"中央揃え[下]", 0.0f, 0.5f, 0.5f, false},
    {L"右寄せ[下]", 0.5f, 0.5f, 1.0f, false},
    {L"縦書 上寄[右]", 0.5f, -0.5f, 0.0f, true},
    {L"縦書 中央[右]", 0.5f, 0.0f, 0.5f, true},
    {L"縦書 下寄[右]", 0.5f, 0.5f, 1.0f, true},
    {L"縦書 上寄[中]", 0.0f, -0.5f, 0.0f, true},
    {L"縦書 中央[中]", 0.0f, 0.0f, 0.5f, true},
    {L"縦書 下寄[中]", 0.0f, 0.5f, 1.0f, true},
    {L"縦書 上寄[左]", -0.5f, -0.5f, 0.0f, true},
    {L"縦書 中央[左]", -0.5f, 0.0f, 0.5f, true},
    {L"縦書 下寄[左]", -0.5f, 0.5f, 1.0f, true},
}};

TextInput::TextInput()
    : ScriptEffect(effectName, KindInput, MediaVideo), decoration(items, L"文字装飾", &decorationList(), 0, 0.0f, 0.4f),
      alignment(items, L"文字揃え", &alignmentList(), 0, 0.4f, 0.8f)
{
    // Speed, text, individual and autoLength are the items that fitObjectLength and
    // updateItemState depend on.
    displaySpeed.notifyChange = true;
    text.notifyChange = true;
    individual.notifyChange = true;
    autoLength.notifyChange = true;
    // onPath only matters in per-character mode; updateItemState shows it when individual is on.
    onPath.visible = false;
    // Qualified so that the constructor explicitly names this class's version.
    TextInput::createCommonResource();
}

TextInput::~TextInput() = default;

void TextInput::createCommonResource()
{
    // The base builds the resource first; its name and engine are then set for this effect.
    ScriptEffect::createCommonResource();
    auto& resource = *getCommonResource();
    resource.name = effectName;
    resource.engine = defaultEngine;
}

void TextInput::shareResource(const EffectBase&) {}

bool TextInput::carriesCode() const
{
    // A "<?" with no closing "?>", or a block whose code holds a NUL, does not count as code.
    return TextPattern::findScriptBlock(text.text).has_value();
}

const TextInput::Alignment& TextInput::alignmentRow() const
{
    // Out-of-range selections are clamped to the first or last row, e.g. -3 gives row 0 and 40
    // gives row 17.
    return alignments[static_cast<size_t>(std::clamp(alignment.value, 0, static_cast<int>(alignments.size()) - 1))];
}

std::wstring TextInput::expandBlocks(std::wstring_view text, const std::function<std::wstring(std::wstring_view)>& run)
{
    std::wstring result;
    size_t done = 0;
    // Text between blocks is copied verbatim, and run's result is spliced in for each block. For
    // example, "a<?x?>b<?y?>c", with run giving "1" then "2", becomes "a1b2c". Anything after the
    // last complete block, an unclosed "<?" included, is kept as is.
    while (const auto block = TextPattern::findScriptBlock(text, done)) {
        result.append(text.substr(done, block->begin - done));
        result += run(block->code);
        done = block->end;
    }
    result.append(text.substr(done));
    return result;
}

std::wstring TextInput::expandScript(Render::RenderContext* context, std::wstring_view code)
{
    // Measuring on the UI thread has no render to run a script in.
    if (context == nullptr) {
        return {};
    }
    try {
        std::wstring source(code);
        // A block starting with '=' is shorthand for printing an expression: "=a+1" runs as
        // "mes(a+1)".
        if (!source.empty() && source.front() == L'=') {
            source = L"mes(" + source.substr(1) + L")";
        }
        // The code is passed as UTF-8, and the text the run returns becomes the block's
        // replacement.
        return ScriptRunner::get().runText(*this, *context, System::wideToUtf8(source));
    } catch (const std::exception& e) {
        System::Log::warnW(expandPlace, L"script exception: %s", System::ansiToWide(e.what()).c_str());
    } catch (...) {
        System::Log::warn(expandPlace, "script exception: %s", "unknown error");
    }
    return {};
}

TextInput::TextLook TextInput::describeText(Render::RenderContext* context)
{
    TextLook look;
    // Blocks run in text order, each with the same context.
    look.text = expandBlocks(text.text, [&](std::wstring_view code) { return expandScript(context, code); });
    // Clamped the same way as alignmentRow.
    const Decoration& row =
        decorations[static_cast<size_t>(std::clamp(decoration.value, 0, static_cast<int>(decorations.size()) - 1))];
    const Alignment& align = alignmentRow();
    // With a context the color is evaluated at the frame; without one the item's stored channels
    // are used.
    const D2D1_COLOR_F fill = context ? toColor(color.getColor(*context)) : itemColor(color);
    // Decoration 0 has no border or shadow, so its edge simply takes the fill color.
    const EffectItemColor& edgeItem = decoration.value == 0 ? color : decorationColor;
    const D2D1_COLOR_F edge = context ? toColor(edgeItem.getColor(*context)) : itemColor(edgeItem);
    const auto valueOf = [context](const EffectItemNumber& item) {
        // Without a context, the first key value stands for the object's start.
        return context ? item.getValue(*context) : item.getKeyValue(0);
    };
    // Elapsed seconds from the object's start: frames times videoScale over videoRate. For
    // example, 60 frames at rate 30 and scale 1 give 2.0. Without a scene, an object or a positive
    // rate it stays 0.
    if (context && context->scene && context->object && context->scene->videoRate > 0) {
        look.elapsed =
            (context->time - context->object->start) * context->scene->videoScale / context->scene->videoRate;
    }
    // A name of another machine's font is drawn with the face the default family is drawn with.
    look.font = font.getFontName();
    if (look.font.empty()) {
        // A missing font name is reported to the caller as an exception rather than as an empty
        // picture.
        throw System::Exception::fromMessage("Effect::TextInput::buildTextDraw", "font not found.");
    }
    look.size = static_cast<float>(valueOf(size));
    look.border = row.border;
    look.shadow = row.shadow;
    look.roundJoins = row.roundJoins;
    look.bold = bold.value;
    look.italic = italic.value;
    look.vertical = align.vertical;
    look.line = align.line;
    look.letterSpacing = static_cast<float>(valueOf(letterSpacing));
    look.lineSpacing = static_cast<float>(valueOf(lineSpacing));
    look.displaySpeed = valueOf(displaySpeed);
    // Stored as plain arrays so that TextLook compares member by member with its defaulted ==.
    look.fill = {fill.r, fill.g, fill.b, fill.a};
    look.edge = {edge.r, edge.g, edge.b, edge.a};
    return look;
}

std::unique_ptr<::Media::TextDraw> TextInput::makeTextDraw(const TextLook& look, const std::wstring& text)
{
    const auto color = [](const std::array<float, 4>& c) { return D2D1::ColorF(c[0], c[1], c[2], c[3]); };
    const ::Media::TextDraw::Options options{
        .roundJoins = look.roundJoins, .bold = look.bold, .italic = look.italic, .vertical = look.vertical};
    // The drawer is given text.c_str(), which is why the text must outlive it.
    return std::make_unique<::Media::TextDraw>(text.c_str(), look.font, look.size, look.border, look.shadow, options,
                                               look.line, look.letterSpacing, look.lineSpacing, look.elapsed,
                                               look.displaySpeed, color(look.fill), color(look.edge));
}

std::unique_ptr<::Media::TextDraw> TextInput::buildTextDraw(Render::RenderContext* context, std::wstring& laidText)
{
    const TextLook look = describeText(context);
    // The text is copied into the caller's string before the drawer is made, so the pointer the
    // drawer keeps stays valid after look is gone.
    laidText = look.text;
    return makeTextDraw(look, laidText);
}

EffectBase::ImagePtr TextInput::inputVideo(Render::RenderContext& context)
{
    // An empty text gives no picture and runs no scripts.
    if (text.text.empty()) {
        return nullptr;
    }
    TextLook look = describeText(&context);
    // Per-character mode never reuses the whole picture, because each frame must hand out its
    // characters.
    if (!individual.value) {
        if (ImagePtr kept = keptPicture(context, look)) {
            return kept;
        }
    }
    const std::unique_ptr<::Media::TextDraw> draw = makeTextDraw(look, look.text);
    // Layout alone decides size, clipping and timing; drawing happens only further down.
    draw->layoutText(nullptr);
    if (draw->clipped) {
        // No texture holds it: the layout stopped at the limit, nothing is drawn, the frame goes on.
        System::Log::error("Effect::TextInput::inputVideo", "text past the texture limit of %u pixels: not drawn",
                           ::Media::ResourceBuffer::maxSize);
        return nullptr;
    }
    if (individual.value) {
        drawCharacters(context, *draw);
        return nullptr;
    }
    // Borders and shadows may still reach a little past the limit.
    const auto width = static_cast<uint32_t>(std::min(draw->imageWidth(), int(::Media::ResourceBuffer::maxSize)));
    const auto height = static_cast<uint32_t>(std::min(draw->imageHeight(), int(::Media::ResourceBuffer::maxSize)));
    if (width == 0 || height == 0) {
        return nullptr;
    }
    placeAnchor(context, width, height);
    // Without timing in the text every moment from the object's start draws the same picture.
    if (!draw->timed && look.elapsed >= 0) {
        look.elapsed = 0;
    }
    const std::lock_guard lock(drawnMutex_);
    // Redraws when there is no picture, the look changed or the clamped size differs; otherwise
    // the stored buffer is shared again.
    if (!drawn_ || !(drawnLook_ == look) || drawn_->width != width || drawn_->height != height) {
        // Only this effect's share is released; shares handed to earlier frames keep the old
        // buffer alive.
        drawn_.reset();
        auto image = std::make_shared<::Media::ResourceBuffer>(width, height);
        const float transparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        image->clear(transparent);
        draw->drawToBuffer(*image);
        drawn_ = std::move(image);
        drawnLook_ = look;
    }
    // Set on every call, even when the picture is reused, so keptPicture knows whether the stored
    // text moves with time.
    drawnTimed_ = draw->timed;
    return ::Media::ResourceBuffer::share(drawn_);
}

EffectBase::ImagePtr TextInput::keptPicture(Render::RenderContext& context, const TextLook& look)
{
    const std::lock_guard lock(drawnMutex_);
    // Refuses when nothing is stored, when the stored text moves with time, or before the object's
    // start.
    if (!drawn_ || drawnTimed_ || look.elapsed < 0) {
        return nullptr;
    }
    // The stored look has elapsed zeroed, so the incoming look is compared with elapsed zeroed
    // too, and every other field must match.
    TextLook still = look;
    still.elapsed = 0;
    if (!(still == drawnLook_)) {
        return nullptr;
    }
    // The anchor is set again because each frame brings its own context.
    placeAnchor(context, drawn_->width, drawn_->height);
    return ::Media::ResourceBuffer::share(drawn_);
}

void TextInput::placeAnchor(Render::RenderContext& context, uint32_t width, uint32_t height) const
{
    const Alignment& align = alignmentRow();
    // For example, a 200 by 100 picture with anchor (-0.5, 0.5) gives cx -100 and cy 50, the left
    // bottom corner.
    context.view.cx = static_cast<float>(width) * align.anchorX;
    context.view.cy = static_cast<float>(height) * align.anchorY;
}

std::wstring TextInput::makeDisplayText(std::wstring_view text)
{
    size_t cut = text.size();
    bool shortened = false;
    if (text.size() > displayNameLength) {
        cut = displayNameLength;
        // A surrogate pair stays whole.
        if (text[cut - 1] >= 0xd800 && text[cut - 1] < 0xdc00) {
            --cut;
        }
        shortened = true;
    }
    std::wstring name;
    name.reserve(cut + 3);
    for (const wchar_t c : text.substr(0, cut)) {
        // Line feeds become U+23CE, and other C0 controls and DEL become spaces, e.g. "a\nb\tc"
        // gives "a", U+23CE, "b c".
        name += c == L'\n' ? L'\x23ce' : (c < 0x20 || c == 0x7f) ? L' ' : c;
    }
    if (shortened) {
        name += L"...";
    }
    return name;
}

std::wstring TextInput::getDisplayName() const
{
    if (text.text.empty()) {
        return ScriptEffect::getDisplayName();
    }
    // A short text with no control characters is its own name and needs neither the cache nor the
    // lock.
    const bool plain =
        text.text.size() <= displayNameLength &&
        std::none_of(text.text.begin(), text.text.end(), [](wchar_t c) { return c < 0x20 || c == 0x7f; });
    if (plain) {
        return text.text;
    }
    const std::lock_guard lock(nameMutex_);
    // Built once and kept until an item change or a loaded file clears it.
    if (displayName_.empty()) {
        displayName_ = makeDisplayText(text.text);
    }
    return displayName_;
}

bool TextInput::procItemEvent(const ItemEvent& event)
{
    switch (event.type) {
    case ItemEvent::ItemChanged: {
        // Only an event whose argument is an item pointer can name individual.
        const auto* const* changed = std::get_if<EffectItem*>(&event.argument);
        if (changed != nullptr && *changed == &individual) {
            // Toggling individual only changes which items show; it neither refits the length nor
            // resets the name.
            updateItemState();
            if (event.scope) {
                event.scope->refreshItemWindows();
            }
            return true;
        }
        {
            const std::lock_guard lock(nameMutex_);
            // Any other item change may have changed the text, so the cached name is dropped
            // before the length is refit.
            displayName_.clear();
        }
        return fitObjectLength(event);
    }
    // Dragging an end of the object on the timeline refits it too, so with automatic length on the
    // fitted length replaces the dragged one.
    case ItemEvent::TimelineDragA:
    case ItemEvent::TimelineDragB:
        return fitObjectLength(event);
    case ItemEvent::FileGiven: {
        const auto* path = std::get_if<std::wstring>(&event.argument);
        std::wstring loaded;
        // A missing path or a failed read posts an error and leaves the text as it was.
        if (path == nullptr || !System::File::readTextFile(*path, loaded)) {
            MediaEdit::get().postError(L"ファイルの読み込みに失敗しました");
            return false;
        }
        text.text = std::move(loaded);
        const std::lock_guard lock(nameMutex_);
        displayName_.clear();
        return true;
    }
    default:
        return false;
    }
}

bool TextInput::fitObjectLength(const ItemEvent& event)
{
    // Only a display speed whose movement is the one named 移動無し counts as constant, so the last
    // character's time is fixed.
    const bool constantSpeed =
        displaySpeed.movement != nullptr && displaySpeed.movement->name == std::wstring_view(L"移動無し");
    // Also needs an object and a scope, and an object with no points, so it has a single section.
    if (!autoLength.value || !constantSpeed || !event.object || !event.scope || !event.object->points.empty()) {
        return false;
    }
    std::wstring laid;
    // Laid out without a context, so blocks expand to nothing and the items take their first key
    // values.
    const std::unique_ptr<::Media::TextDraw> draw = buildTextDraw(nullptr, laid);
    draw->layoutText(nullptr);
    const double seconds = draw->lastGlyphTime;
    const Edit::Scene& scene = event.scope->getScene();
    // No time for the last character, or a non-positive scale, leaves nothing to fit.
    if (!(seconds > 0) || scene.videoScale <= 0) {
        return false;
    }
    // Seconds become frames, the inverse of describeText's elapsed. For example, 2.5 s at rate 30
    // and scale 1 gives 75 frames. The result is clamped to between 1 and maxFrame.
    const double frames = std::round(seconds * scene.videoRate / scene.videoScale);
    const int length =
        static_cast<int>(std::clamp(frames, 1.0, static_cast<double>(Edit::LayerObjectManager::maxFrame)));
    Edit::Object& object = *event.object;
    const bool dragged = event.type == ItemEvent::TimelineDragA || event.type == ItemEvent::TimelineDragB;
    // Only events that are not drags push the object update before its length changes.
    if (!dragged) {
        MediaEdit::get().pushObjectUpdate(object.shared_from_this());
    }
    // Flags the scope so the timeline, section count and content refresh with this object as the
    // target.
    event.scope->timelineChanged = true;
    event.scope->settingSectionCountReset = true;
    event.scope->contentChanged = true;
    event.scope->target = object.shared_from_this();
    event.scope->getScene().setObjectLength(object, length, event.type == ItemEvent::TimelineDragA);
    return true;
}

bool TextInput::isDropFileSupported(const std::wstring& path) const
{
    const size_t slash = path.find_last_of(L"\\/");
    const size_t dot = path.rfind(L'.');
    // A dot before the last separator belongs to a folder, e.g. "a.b\\c" has no extension.
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) {
        return false;
    }
    std::wstring extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    // Compared after lowering case, so "NOTE.TXT" is accepted.
    return extension == L"txt";
}

void TextInput::updateItemState()
{
    onPath.visible = individual.value;
}

} // namespace Effect
