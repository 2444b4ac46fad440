/*
 * Looks up each built-in text in one dictionary of the translate service, or returns the text
 * itself when no service exists or translation is inactive.
 */
#include "edit/EditText.h"

#include "system/Singleton.h"
#include "translate/TranslateService.h"

namespace Edit {

namespace {

// The pointer-to-member picks which of the service's dictionaries is searched, so the three public
// functions differ only in that argument.
std::wstring translate(const Translate::Dictionary Translate::TranslateService::*dictionary, const wchar_t* text)
{
    const auto* service = System::Singleton<Translate::TranslateService>::find();
    if (service && Translate::TranslateService::isActive()) {
        return Translate::TranslateService::findText(service->*dictionary, text);
    }
    return text;
}

} // namespace

std::wstring translateName(const wchar_t* text)
{
    return translate(&Translate::TranslateService::name, text);
}

std::wstring translateEffect(const wchar_t* text)
{
    return translate(&Translate::TranslateService::effect, text);
}

std::wstring translateMessage(const wchar_t* text)
{
    return translate(&Translate::TranslateService::message, text);
}

} // namespace Edit
