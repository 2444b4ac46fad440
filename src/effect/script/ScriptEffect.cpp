/*
 * Implements the base of script effects. A common resource, holding the script source, the engine
 * and the declared items, is built on the prototype; each instance takes a share of it and
 * rebuilds its own items from the declarations. makeItem owns an item and maps it by key, while
 * addItem also stores a free-standing clone in the resource, and shareResource replays those
 * clones through recreateItem. Rendering goes through runScript, which turns any exception into a
 * log line and a null image.
 */
#include "effect/script/ScriptEffect.h"

#include "effect/ScriptRunner.h"
#include "effect/item/EffectItemCheck.h"
#include "effect/item/EffectItemColor.h"
#include "effect/item/EffectItemComboFile.h"
#include "effect/item/EffectItemFile.h"
#include "effect/item/EffectItemFontSelect.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/item/EffectItemSelect.h"
#include "effect/item/EffectItemText.h"
#include "media/ResourceBuffer.h"
#include "system/Exception.h"
#include "system/Log.h"
#include "system/Text.h"

namespace Effect {

void checkScriptEngineName(const std::string& name)
{
    // Only an exact match passes: "lua" or "luaJIT" as written; any other spelling throws.
    if (name != ScriptEffect::legacyEngine && name != ScriptEffect::defaultEngine) {
        throw System::Exception::fromMessage("Plugin::ScriptService::findScriptPlugin", "not found script plugin.",
                                             name);
    }
}

ScriptEffect::ScriptEffect(const wchar_t* name, uint8_t kind, uint8_t media) : EffectBase(name, kind, media)
{
    // The target is set to the same media flag the effect was constructed with.
    target = media;
}

EffectBase::ImagePtr ScriptEffect::runScript(const char* place, Render::RenderContext& context, ImagePtr image,
                                             const std::string& text) noexcept
{
    try {
        return ScriptRunner::get().runEffect(*this, context, std::move(image), text);
    } catch (const std::exception& e) {
        System::Log::warnW(place, L"script exception: %s", System::ansiToWide(e.what()).c_str());
    } catch (...) {
        System::Log::warn(place, "script exception: %s", "unknown error");
    }
    // Reached only after an exception has been caught and logged.
    return nullptr;
}

bool ScriptEffect::carriesCode() const
{
    // Without a resource there are no declarations to compare against, so nothing counts as code.
    if (!resource_) {
        return false;
    }
    for (const auto& [key, declared] : resource_->declaredItems) {
        // Only expression and table strings hold code; quoted text items are skipped.
        if (declared->type != EffectItem::TypeScriptString && declared->type != EffectItem::TypeScriptText) {
            continue;
        }
        const auto found = itemMap_.find(key);
        // An item counts only when its type still matches the declaration and its text differs, so
        // an untouched default, or a same-keyed item of another type, does not count.
        if (found != itemMap_.end() && found->second->type == declared->type &&
            found->second->to<EffectItemString>().text != declared->to<EffectItemString>().text) {
            return true;
        }
    }
    return false;
}

void ScriptEffect::createCommonResource()
{
    resource_ = std::make_shared<CommonResource>();
}

void ScriptEffect::setScriptSource(ScriptEntry entry, std::wstring directory, std::wstring* label, const char* engine)
{
    // Makes the resource on demand, so a prototype whose constructor made none can still take a
    // source.
    if (!resource_) {
        createCommonResource();
    }
    resource_->name = std::move(entry.name);
    resource_->text = std::move(entry.text);
    resource_->directory = std::move(directory);
    // Drops the compiled shaders so that the next lookup compiles them from the new text.
    resource_->shaders.reset();
    // The name points into the resource's string and stays valid for as long as this effect holds
    // its share.
    name = resource_->name.c_str();
    makeScriptParams(label, engine);
}

void ScriptEffect::setScriptText(ScriptEntry entry)
{
    // Unlike setScriptSource, this needs an existing resource; declared items and the name are
    // left as they are.
    resource_->text = std::move(entry.text);
    resource_->shaders.reset();
}

void ScriptEffect::declareItem(const std::string& key)
{
    // at() throws when the key was never made. The clone is stored so that later edits to this
    // effect's item do not change what new instances start with.
    resource_->declaredItems.emplace_back(key, itemMap_.at(key)->clone());
}

EffectItem& ScriptEffect::addValueItem(const std::string& key, std::wstring label, std::string value)
{
    // A quoted value such as "\"abc\"" becomes a plain string item with the text abc. A lone quote
    // matches at both ends and gives empty text.
    if (!value.empty() && value.front() == '"' && value.back() == '"') {
        const std::string text = value.size() >= 2 ? value.substr(1, value.size() - 2) : std::string();
        return addItem<EffectItemString>(key, std::move(label), System::utf8ToWide(text));
    }
    // A value such as "{1,2}" becomes a table item with the text 1,2.
    if (value.size() >= 2 && value.front() == '{' && value.back() == '}') {
        return addItem<EffectItemString>(key, std::move(label), System::utf8ToWide(value.substr(1, value.size() - 2)),
                                         EffectItem::TypeScriptText);
    }
    // Anything else, such as "0.5" or "obj.x", is kept whole as an expression.
    return addItem<EffectItemString>(key, std::move(label), System::utf8ToWide(value), EffectItem::TypeScriptString);
}

void ScriptEffect::shareResource(const EffectBase& other)
{
    // The reference dynamic_cast throws std::bad_cast when the prototype is not a script effect.
    const auto& prototype = dynamic_cast<const ScriptEffect&>(other);
    resource_ = prototype.resource_;
    name = resource_->name.c_str();
    // All three containers are cleared; otherwise try_emplace in makeItem would keep the old items
    // mapped under the same keys.
    items.clear();
    ownedItems_.clear();
    itemMap_.clear();
    for (const auto& [key, item] : resource_->declaredItems) {
        // makeItem, not addItem, is used, so the shared declaration list is not appended to again.
        recreateItem(key, *item);
    }
}

void ScriptEffect::recreateItem(const std::string& key, const EffectItem& source)
{
    switch (source.type) {
    case EffectItem::TypeNumber: {
        const auto& number = source.to<EffectItemNumber>();
        const double scale = number.scale;
        // The stored values are divided by the scale. With a scale of 100, a stored default of 150
        // is passed as 1.5, and the step as 1/100 = 0.01.
        makeItem<EffectItemNumber>(key, number.name, number.defaultValue / scale, number.minimum / scale,
                                   number.maximum / scale, 1.0 / scale);
        break;
    }
    case EffectItem::TypeCheck:
        makeItem<EffectItemCheck>(key, source.name, source.to<EffectItemCheck>().value);
        break;
    case EffectItem::TypeText:
        makeItem<EffectItemText>(key, source.name, source.to<EffectItemText>().text);
        break;
    case EffectItem::TypeString:
    case EffectItem::TypeScriptString:
    case EffectItem::TypeScriptText:
        makeItem<EffectItemString>(key, source.name, source.to<EffectItemString>().text, source.type);
        break;
    case EffectItem::TypeFile: {
        const auto& file = source.to<EffectItemFile>();
        makeItem<EffectItemFile>(key, source.name, file.filter, file.path);
        break;
    }
    case EffectItem::TypeColor:
    case EffectItem::TypeColorOrNone: {
        // A type-14 colour made black starts as none.
        const auto& color = source.to<EffectItemColor>();
        makeItem<EffectItemColor>(key, source.name, color.r, color.g, color.b, source.type);
        break;
    }
    case EffectItem::TypeSelect: {
        const auto& select = source.to<EffectItemSelect>();
        makeItem<EffectItemSelect>(key, source.name, select.list, select.value, select.listOwner);
        break;
    }
    case EffectItem::TypeFontSelect: {
        const auto& font = source.to<EffectItemFontSelect>();
        makeItem<EffectItemFontSelect>(key, source.name, font.getFontName());
        break;
    }
    case EffectItem::TypeScriptFigureSelect: {
        const auto& figure = source.to<EffectItemFigureSelect>();
        // A negative index means the choice is a file path rather than a list entry, so the path
        // is set after construction.
        if (figure.index < 0) {
            makeItem<EffectItemFigureSelect>(key, source.name, nullptr, figure.fileKinds, source.type)
                .setFilePath(figure.path.c_str());
        } else {
            makeItem<EffectItemFigureSelect>(key, source.name, figure.list->getName(figure.index).c_str(),
                                             figure.fileKinds, source.type);
        }
        break;
    }
    default:
        // Any other type cannot be rebuilt, and this throws out of shareResource.
        throw System::Exception::fromMessage("Effect::ScriptEffect::shareResource", "not implement.");
    }
}

} // namespace Effect
