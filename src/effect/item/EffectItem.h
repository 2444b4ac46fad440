#pragma once

#include "system/Exception.h"
#include "system/Seam.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Component {
class EffectItemBaseControl;
}
namespace Window {
class WindowControlContainer;
}

namespace Effect {

class EffectBase;

// One parameter of an effect. Items are members of their effect and append themselves to its
// item list, so the declaration order is the order of the keys in effect sections. Read by the
// render workers under the shared edit lock, changed on the UI thread inside edit scopes.
class EffectItem {
public:
    using ItemList = std::vector<EffectItem*>;

    // Type codes; 21 to 99 are unused.
    enum Type : uint8_t {
        TypeInteger = 0,
        TypeNumber = 1,
        TypeCheck = 2,
        TypeCheckButton = 3,
        TypeText = 4,
        TypeString = 5,
        TypeFile = 6,
        TypeColor = 7,
        TypeSelect = 8,
        TypeSelectButton = 9,
        TypePlayPosition = 10,
        TypeScene = 11,
        TypeLayerRange = 12,
        TypeFigureSelect = 13,
        TypeColorOrNone = 14,
        TypeMaskSelect = 15,
        TypeFontSelect = 16,
        TypeScriptFigureSelect = 17,
        TypeButton = 18,
        TypeYUV = 19,
        TypeNumberGroup = 20,
        TypeScriptString = 100,
        TypeScriptText = 101,
        TypeInternalInteger = 200,
    };

    virtual ~EffectItem() = default;
    EffectItem(const EffectItem&) = delete;
    EffectItem& operator=(const EffectItem&) = delete;

    // Both take an item of the same class (a clone of a button kind counts as its plain kind);
    // anything else throws "invalid effect item type.".
    virtual void copyFrom(const EffectItem& other) = 0;
    virtual bool equals(const EffectItem& other) const = 0;
    // A free-standing copy that belongs to no effect (undo records, script sharing).
    virtual std::unique_ptr<EffectItem> clone() const = 0;

    // The text form stored in effect sections (UTF-8).
    virtual std::string toString() const = 0;
    virtual void fromString(const std::string& text) = 0;
    // A value that a script passed as a number.
    virtual void fromNumberString(const std::string& text) { fromString(text); }
    // A value of a legacy object file or legacy script parameter.
    virtual void fromLroParameter(const std::string& value, const std::wstring& key, const std::wstring& effectName,
                                  bool isNumber);

    // The item's control in the object setting window: made by the maker the setting window
    // installed, by the item's type code; empty when the item shows no control.
    using ControlPtr = std::shared_ptr<Component::EffectItemBaseControl>;
    using ControlMaker = std::function<ControlPtr(EffectItem& item, Window::WindowControlContainer& parent,
                                                  std::shared_ptr<EffectBase>* effect)>;
    virtual ControlPtr createControl(Window::WindowControlContainer& parent, std::shared_ptr<EffectBase>* effect);
    // The setting window sits above the effects, so it hands its control maker down at start-up.
    static System::Seam<ControlMaker>& controlMaker();

    virtual const wchar_t* getFilePath() const { return nullptr; }
    virtual void setFilePath(const wchar_t* path);

    template <class T> T& to()
    {
        if (auto* item = dynamic_cast<T*>(this)) {
            return *item;
        }
        throw System::Exception::fromMessage("Effect::EffectItem::to", "invalid effect item type.");
    }
    template <class T> const T& to() const { return const_cast<EffectItem*>(this)->to<T>(); }

    uint8_t type;
    std::wstring name;
    // The setting control reports a change of this item to the owning effect (item event 1).
    bool notifyChange = false;

protected:
    // A null owner makes a free-standing item (clones).
    EffectItem(ItemList* owner, uint8_t type, std::wstring name);
    // For clones: type, name and notifyChange of the source, no owner.
    explicit EffectItem(const EffectItem* source);
};

} // namespace Effect
