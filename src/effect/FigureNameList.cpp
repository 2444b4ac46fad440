#include "effect/FigureNameList.h"

#include "system/File.h"
#include "system/FileName.h"

#include <algorithm>

namespace Effect {

namespace {

constexpr const wchar_t* builtinFigures[] = {L"背景",   L"円",     L"四角形", L"三角形",
                                             L"五角形", L"六角形", L"星型",   L"ハート"};

} // namespace

EffectItemSelect::SharedList makeFigureNameList(const std::vector<std::wstring>& svgFileNames)
{
    EffectItemSelect::SharedList list;
    int value = 0;
    for (const wchar_t* name : builtinFigures) {
        list.append(value++, name);
    }
    std::vector<std::wstring> titles;
    titles.reserve(svgFileNames.size());
    for (const std::wstring& file : svgFileNames) {
        titles.push_back(System::FileName::getTitle(file));
    }
    std::sort(titles.begin(), titles.end());
    for (std::wstring& title : titles) {
        list.append(value++, std::move(title));
    }
    return list;
}

const EffectItemSelect::SharedList& getFigureNameList()
{
    static const EffectItemSelect::SharedList list = [] {
        std::vector<std::wstring> names;
        for (const auto& file : System::File::getFileList(L"%Figure%\\*.svg")) {
            names.push_back(file.name);
        }
        return makeFigureNameList(names);
    }();
    return list;
}

} // namespace Effect
