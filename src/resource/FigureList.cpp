/*
 * Builds the figure and transition lists. Each list starts with fixed built-in entries that point
 * at shapes in the given PathList, so the PathList must outlive the lists. Files from a folder
 * follow, sorted by name. A choice table maps each position to its entry's name, and find takes
 * the same position. The figure list also owns the cache that its drawing uses.
 */
#include "resource/FigureList.h"

#include "resource/FigureCache.h"
#include "resource/PathList.h"
#include "system/File.h"
#include "system/FileName.h"

namespace Resource {

namespace {

std::vector<std::wstring> listFolder(const std::wstring& pattern)
{
    std::vector<std::wstring> paths;
    // Only the name of each file found is kept.
    for (const System::File::FileInfo& file : System::File::getFilePathList(pattern)) {
        paths.push_back(file.name);
    }
    return paths;
}

// In the order of their file names (System::File::sortFileList), wherever a list is made, so
// that a stored value always names the same entry.
std::vector<std::wstring> sortedByName(const std::vector<std::wstring>& files)
{
    std::vector<System::File::FileInfo> listing;
    listing.reserve(files.size());
    for (const std::wstring& file : files) {
        // Only names are filled; the sort returns pointers into listing, which are read while
        // listing still exists.
        listing.push_back({file});
    }
    std::vector<std::wstring> sorted;
    for (const System::File::FileInfo* file : System::File::sortFileList(listing)) {
        sorted.push_back(file->name);
    }
    return sorted;
}

// The text after the last "\" up to the last "." after it.
std::wstring fileStem(const std::wstring& path)
{
    const size_t slash = path.rfind(L'\\');
    const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    // For L"a\\wipe.x.png" this gives L"wipe.x"; a name without a dot is kept whole, since substr
    // up to npos takes everything.
    return name.substr(0, name.rfind(L'.'));
}

template <typename Entry> ChoiceTable makeChoices(const std::vector<Entry>& entries)
{
    ChoiceTable choices;
    for (size_t i = 0; i < entries.size(); ++i) {
        // The key is the entry's position, so built-ins take the first numbers and files follow in
        // sorted order.
        choices.emplace(static_cast<int>(i), entries[i].name);
    }
    return choices;
}

// The pixels of kept figures: two thousand 64-pixel squares in the widest format, or three
// 1080p backgrounds.
constexpr size_t figureCacheBytes = 64u << 20;

} // namespace

// The folder is listed at construction; the second constructor takes the file list directly.
FigureList::FigureList(const PathList& paths) : FigureList(paths, listFolder(L"%Figure%\\*.svg")) {}

FigureList::FigureList(const PathList& paths, const std::vector<std::wstring>& svgFiles)
    : cache_(std::make_unique<FigureCache>(figureCacheBytes))
{
    // The order fixes each built-in's index. The background and the rectangle share the square
    // path and differ only in kind.
    entries_ = {
        {L"背景", &paths[PathList::Square], {}, Figure::KindBackground},
        {L"円", &paths[PathList::Circle], {}, Figure::KindCircle},
        {L"四角形", &paths[PathList::Square], {}, Figure::KindRectangle},
        {L"三角形", &paths[PathList::Triangle], {}, Figure::KindPath},
        {L"五角形", &paths[PathList::Pentagon], {}, Figure::KindPath},
        {L"六角形", &paths[PathList::Hexagon], {}, Figure::KindPath},
        {L"星型", &paths[PathList::Star], {}, Figure::KindPath},
        {L"ハート", &paths[PathList::Heart], {}, Figure::KindPath},
    };
    for (const std::wstring& file : sortedByName(svgFiles)) {
        // File entries have no path, which is what sends them to SVG drawing.
        entries_.push_back({System::FileName::getTitle(file), nullptr, file, Figure::KindPath});
    }
    choices_ = makeChoices(entries_);
}

FigureList::~FigureList() = default;

const Figure* FigureList::find(int index) const
{
    // A negative index or one past the end gives null.
    return index >= 0 && static_cast<size_t>(index) < entries_.size() ? &entries_[static_cast<size_t>(index)] : nullptr;
}

TransitionList::TransitionList(const PathList& paths) : TransitionList(paths, listFolder(L"%Transition%\\*.png")) {}

TransitionList::TransitionList(const PathList& paths, const std::vector<std::wstring>& pngFiles)
{
    // Each built-in carries its own float; file entries get 1.0f.
    entries_ = {
        {L"ワイプ(円)", &paths[PathList::Circle], 1.41421354f, {}, Transition::KindGrow},
        {L"ワイプ(四角)", &paths[PathList::Diamond], 2.0f, {}, Transition::KindGrow},
        {L"ワイプ(時計)", &paths[PathList::Square], 1.0f, {}, Transition::KindClock},
        {L"ワイプ(横)", &paths[PathList::Square], 1.0f, {}, Transition::KindHorizontal},
        {L"ワイプ(縦)", &paths[PathList::Square], 1.0f, {}, Transition::KindVertical},
        {L"ワイプ(星型)", &paths[PathList::Star], 3.0f, {}, Transition::KindGrow},
        {L"ワイプ(ハート)", &paths[PathList::Heart], 2.2f, {}, Transition::KindGrow},
    };
    for (const std::wstring& file : sortedByName(pngFiles)) {
        // Transition names come from fileStem, while figure names come from FileName::getTitle.
        entries_.push_back({fileStem(file), nullptr, 1.0f, file, Transition::KindGrow});
    }
    choices_ = makeChoices(entries_);
}

const Transition* TransitionList::find(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < entries_.size() ? &entries_[static_cast<size_t>(index)] : nullptr;
}

} // namespace Resource
