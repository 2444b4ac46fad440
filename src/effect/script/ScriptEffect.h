#pragma once

#include "effect/EffectBase.h"
#include "effect/script/ScriptFileParser.h"
#include "media/ShaderCompile.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Media {
class ComputeShader;
class PixelShader;
} // namespace Media

namespace Effect {

class EffectItemNumber;

// The base of every effect whose behaviour is a script. The prototype the registry holds reads
// the script's header into its items once; instances share the prototype's script source and
// get fresh items with the declared defaults. Built and edited on the UI thread; the script
// text is replaced only inside an edit scope, when no render reads it.
class ScriptEffect : public EffectBase, public ScriptFileParser {
public:
    // What one script entry brings, shared by the prototype and all its instances.
    struct CommonResource {
        // The entry name; the name of the prototype and of every instance points at it.
        std::wstring name;
        // From "--information".
        std::wstring information;
        // The folder of the script file without a trailing "\"; empty when the script is no file.
        std::wstring directory;
        // UTF-8.
        std::string text;
        // The engine that runs the script: "lua" or "luaJIT".
        std::string engine;
        // Free-standing copies of the declaring items with their keys, in declaration order.
        std::vector<std::pair<std::string, std::shared_ptr<const EffectItem>>> declaredItems;

        // The compiled shader blocks of the text by name. Null until the first lookup builds it;
        // a build that failed part-way is not tried again until the text changes. Lookups run
        // under the engine's lock, which every instance of the entry shares.
        using ShaderMap = std::unordered_map<std::string, std::unique_ptr<::Media::ShaderBase>>;
        std::shared_ptr<ShaderMap> shaders;

        // None for a missing name or a block of the other kind.
        ::Media::PixelShader* findPixelShader(const char* shaderName);
        ::Media::ComputeShader* findComputeShader(const char* shaderName);
        // Compiles the blocks into a new map, installed first; a failing block is logged and
        // ends the build.
        void createShaderList();

    private:
        template <class Shader> Shader* findShader(const char* shaderName);
    };

    using ItemMap = std::unordered_map<std::string, EffectItem*>;

    // The engines a script may name; the first runs legacy scripts, the second is the default.
    static constexpr const char* legacyEngine = "lua";
    static constexpr const char* defaultEngine = "luaJIT";

    void createCommonResource() override;
    // Takes a share of the other's script source and re-creates its declared items; throws
    // "not implement." for an item type a header cannot declare.
    void shareResource(const EffectBase& other) override;

    // On the prototype, right after registration: takes the entry over, points the name at the
    // stored one and reads the header. label: the menu label that "--label" writes, or none.
    // engine: the engine the file's kind names, or none for the default.
    void setScriptSource(ScriptEntry entry, std::wstring directory, std::wstring* label, const char* engine);
    // A reload: only the text changes and the compiled shader blocks go; the items and the
    // engine stay.
    void setScriptText(ScriptEntry entry);

    // Reads the header directives of the script text into items. Never throws: the first
    // failing directive is logged and ends the scan; the items made before it stay.
    void makeScriptParams(std::wstring* label, const char* engine);

    const std::shared_ptr<CommonResource>& getCommonResource() const { return resource_; }
    // Whether an item holds Lua code (an expression or a table) other than the script's own
    // default: code that came with the project or from the user.
    virtual bool carriesCode() const;
    // Item key (UTF-8) to item, as the script receives them.
    const ItemMap& getItemMap() const { return itemMap_; }

    // Script handles (ScriptEffectAnchor.cpp). The number item "track0" .. "track2" (i 0..2), or
    // none when it is missing or no number item.
    EffectItemNumber* findTrackItem(int i) const;
    // The numbers of the list item (type 101) of that name or "@local " + name, up to the first
    // piece that is no number; empty without such an item.
    std::vector<float> getVariableValues(const std::string& name) const;
    // Writes the numbers as "%1.2f" joined by ','; nothing without a list item.
    void setVariableValues(const std::string& name, const std::vector<float>& values);
    // count points of `dimensions` values from the key values of track0 .. track(dimensions - 1).
    std::vector<float> getTrackAnchorValues(const Render::RenderContext& context, int count, int dimensions) const;
    // Drags of the handles obj.setanchor published.
    bool anchorEvent(Anchor::AnchorEvent& event) override;

protected:
    ScriptEffect(const wchar_t* name, uint8_t kind, uint8_t media);

    // Runs the text through the runner; a failure is logged at the place as "script exception:
    // %s" and gives no image.
    ImagePtr runScript(const char* place, Render::RenderContext& context, ImagePtr image,
                       const std::string& text) noexcept;

    // A new item owned by this effect, entered under the key and declared for new instances; a
    // key already present keeps its first item (declared again), the new one stays in the item
    // list.
    template <class T, class... Args> T& addItem(const std::string& key, Args&&... args)
    {
        T& added = makeItem<T>(key, std::forward<Args>(args)...);
        declareItem(key);
        return added;
    }

private:
    friend class ScriptHeaderReader;

    // A new item owned by this effect and entered under the key unless the key is taken.
    template <class T, class... Args> T& makeItem(const std::string& key, Args&&... args)
    {
        auto item = std::make_unique<T>(items, std::forward<Args>(args)...);
        T& made = *item;
        ownedItems_.push_back(std::move(item));
        itemMap_.try_emplace(key, &made);
        return made;
    }
    void declareItem(const std::string& key);
    // The string item of "--value", "--dialog" and "--param": quoted text, table or expression.
    EffectItem& addValueItem(const std::string& key, std::wstring label, std::string value);
    void recreateItem(const std::string& key, const EffectItem& source);

    std::shared_ptr<CommonResource> resource_;
    std::vector<std::unique_ptr<EffectItem>> ownedItems_;
    ItemMap itemMap_;
};

// Whether an engine of that name exists; throws "not found script plugin." otherwise.
void checkScriptEngineName(const std::string& name);

} // namespace Effect
