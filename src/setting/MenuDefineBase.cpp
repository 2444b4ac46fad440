/*
 * Builds the entry's section "<kind>.<name>" and binds label, order and hide to it. Members
 * initialise in declaration order, so the defaults are set and the parameters exist before
 * binding_ reads the store.
 */
#include "setting/MenuDefineBase.h"

#include "system/Text.h"

namespace Menu {

MenuDefineBase::MenuDefineBase(System::IniFile& store, const char* sectionKind, const std::wstring& name,
                               int defaultOrder, std::wstring defaultLabel, bool shown)
    : label(std::move(defaultLabel)), order(defaultOrder), hide(shown ? 0 : 1),
      sectionName_(std::string(sectionKind) + "." + System::wideToUtf8(name)), section_(sectionName_),
      labelParameter_(section_, "label", &label), orderParameter_(section_, "order", &order),
      hideParameter_(section_, "hide", &hide), binding_(section_, store)
{
}

} // namespace Menu
