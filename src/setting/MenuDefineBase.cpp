#include "setting/MenuDefineBase.h"

#include "system/Text.h"

namespace Menu {

MenuDefineBase::MenuDefineBase(System::IniFile& store, const char* sectionKind, const std::wstring& name,
                               int defaultOrder, std::wstring defaultLabel, bool shown)
    : sectionName_(std::string(sectionKind) + "." + System::wideToUtf8(name)), section_(sectionName_),
      labelParameter_(section_, "label", &label, std::move(defaultLabel)),
      orderParameter_(section_, "order", &order, defaultOrder), hideParameter_(section_, "hide", &hide, shown ? 0 : 1),
      binding_(section_, store)
{
}

} // namespace Menu
