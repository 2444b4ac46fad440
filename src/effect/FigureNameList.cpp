#include "effect/FigureNameList.h"

#include "system/File.h"
#include "system/FileName.h"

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
    // The figure drawing lists the folder in the same order (System::File::sortFileList, by file
    // name), so a stored value always names the figure drawn.
    std::vector<System::File::FileInfo> files;
    files.reserve(svgFileNames.size());
    for (const std::wstring& file : svgFileNames) {
        files.push_back({file});
    }
    for (const System::File::FileInfo* file : System::File::sortFileList(files)) {
        list.append(value++, System::FileName::getTitle(file->name));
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
