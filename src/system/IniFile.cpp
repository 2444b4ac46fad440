/*
 * Implements the ini store. Sections sit in a deque with a name-to-position map, and each
 * section's keys sit in a deque with their own map, so lookups are hashed while iteration keeps
 * insertion order and stored values keep their addresses. loadFile expands the path, reads the
 * whole file, and cuts it at Ctrl-Z and at a UTF-8 byte-order mark. It then parses the text line
 * by line, converting from a legacy code page when asked. saveFile writes everything back through
 * Save, which replaces the target only on commit.
 */
#include "system/IniFile.h"

#include "system/Exception.h"
#include "system/File.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/Text.h"

#include <cstdio>

namespace System {

namespace {

constexpr const char* loadPlace = "System::IniFile::loadFile";
// Ctrl-Z: loading stops at the first one.
constexpr char endOfFile = '\x1A';

// Shared target for getSection when a name is absent. Its empty name is what SectionRef::exists
// tests.
const IniFile::Section emptySection;

// Strips every trailing CR and LF; a CR inside the line stays, as in the CRT's text mode.
std::string_view trimLineEnd(std::string_view line)
{
    // Example: "a=1\r\r\n" becomes "a=1", while "a\rb" keeps its inner CR.
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
        line.remove_suffix(1);
    }
    return line;
}

} // namespace

IniFile::VALUE* IniFile::KeyTable::find(const std::string& key)
{
    const auto found = index_.find(key);
    // The map holds positions into the deque. Entries are only ever appended, and push_back on a
    // deque does not move existing elements, so returned pointers stay valid.
    return found == index_.end() ? nullptr : &entries_[found->second].value;
}

const IniFile::VALUE* IniFile::KeyTable::find(const std::string& key) const
{
    const auto found = index_.find(key);
    return found == index_.end() ? nullptr : &entries_[found->second].value;
}

IniFile::VALUE& IniFile::KeyTable::get(const std::string& key, const IniFile* file)
{
    // An existing key keeps its value. The empty VALUE built here is then dropped.
    return *insert(key, VALUE(std::string(), file, 0)).first;
}

std::pair<IniFile::VALUE*, bool> IniFile::KeyTable::insert(const std::string& key, VALUE value)
{
    // try_emplace records the next position before the push. When the key exists, neither
    // container changes and the earlier value wins.
    const auto [found, added] = index_.try_emplace(key, entries_.size());
    if (added) {
        entries_.push_back({key, std::move(value)});
    }
    return {&entries_[found->second].value, added};
}

IniFile::~IniFile()
{
    if (!saveOnDestroy_) {
        return;
    }
    // Failures are swallowed, because an exception must not leave a destructor.
    try {
        saveFile(path_);
    } catch (const Exception&) {
        // Already logged when the error was built; shutdown must go on.
    }
}

void IniFile::clear()
{
    // Both containers are emptied together, because the index holds positions into sections_.
    sections_.clear();
    sectionIndex_.clear();
}

IniFile::Section& IniFile::ensureSection(const std::string& name)
{
    const auto [found, added] = sectionIndex_.try_emplace(name, sections_.size());
    if (added) {
        sections_.push_back({name, {}});
    }
    return sections_[found->second];
}

void IniFile::loadFile(const std::wstring& path, bool merge, unsigned codePage)
{
    const std::wstring expanded = FileName::makeExpandedPath(path);
    // Only a replacing load takes over the path and empties the store. A merge keeps both and
    // fills in around the existing data.
    if (!merge) {
        path_ = expanded;
        clear();
    }
    File file;
    // readShareWrite lets another program keep the file open for writing. A missing file leaves
    // the store as cleared or merged.
    if (!file.openIfExists(expanded, File::Mode::readShareWrite)) {
        return;
    }
    std::string content = file.readAll();
    file.close();
    // The CRT's text mode ends a file at Ctrl-Z; files of other programs rely on that.
    const size_t end = content.find(endOfFile);
    if (end != std::string::npos) {
        content.resize(end);
    }
    // Text of other programs read as UTF-8 may begin with the byte-order mark editors on Windows
    // write; it is no part of the first line.
    constexpr std::string_view utf8Mark = "\xEF\xBB\xBF";
    if (codePage == CP_UTF8 && content.starts_with(utf8Mark)) {
        content.erase(0, utf8Mark.size());
    }

    Section* current = nullptr;
    int lineNumber = 1;
    // lineNumber counts every physical line, comments and blank lines included, so messages give
    // the line as the file shows it.
    for (size_t begin = 0; begin < content.size(); ++lineNumber) {
        size_t next = content.find('\n', begin);
        // A last line without LF runs to the end of the content, which ends the loop.
        next = next == std::string::npos ? content.size() : next + 1;
        const std::string_view raw = trimLineEnd(std::string_view(content).substr(begin, next - begin));
        begin = next;
        // Blank lines and lines starting with ";" are skipped. A space before the ";" makes it an
        // ordinary line.
        if (raw.empty() || raw.front() == ';') {
            continue;
        }
        // Code page 0 and UTF-8 keep the bytes as they are. Any other code page goes to wide text
        // and back to UTF-8, so the store always holds UTF-8.
        const std::string line =
            codePage != 0 && codePage != CP_UTF8 ? wideToUtf8(codePageToWide(codePage, raw)) : std::string(raw);
        // Only line ends are trimmed, so "[a] " with a trailing space is not a header. "[]"
        // selects the section with the empty name.
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            current = &ensureSection(line.substr(1, line.size() - 2));
            continue;
        }
        const size_t equals = line.find('=');
        // Keys before any header, and keys under the empty-named section, are not stored and reach
        // the format warning below.
        if (equals != std::string::npos && current != nullptr && !current->name.empty()) {
            // Splits at the first "=", so "a=b=c" stores key "a" with value "b=c". Neither side is
            // trimmed.
            const auto [value, added] =
                current->values.insert(line.substr(0, equals), VALUE(line.substr(equals + 1), this, lineNumber));
            // A duplicate keeps its first value. Merging expects existing keys, so it does not
            // warn.
            if (!added && !merge) {
                Log::warnW(loadPlace, L"ini file parameter duplicate key? %s", value->getPlaceText(lineNumber).c_str());
            }
            continue;
        }
        Log::warnW(loadPlace, L"ini file line illegal format. file=%s(line %d)", path.c_str(), lineNumber);
    }
    Log::verboseW(loadPlace, L"load ini file : %s (section=%d)", expanded.c_str(), static_cast<int>(sections_.size()));
}

void IniFile::saveFile(const std::wstring& path) const
{
    Save save(path);
    for (const Section& section : sections_) {
        save.writeSection(section.name);
        for (const KeyTable::Entry& entry : section.values) {
            save.writeUtf8Value(entry.key, entry.value.text);
        }
    }
    // If an exception leaves the loops above, commit is never reached and the target file stays as
    // it was.
    save.commit();
}

IniFile::SectionRef IniFile::getSection(const std::string& name) const
{
    const auto found = sectionIndex_.find(name);
    return SectionRef(found == sectionIndex_.end() ? &emptySection : &sections_[found->second]);
}

IniFile::SectionRef IniFile::getIndexedSection(const std::string& name, int index) const
{
    char indexed[64];
    // Example: name "layer" with index 3 gives "layer.3". A name too long for the 64-byte buffer
    // is cut by snprintf.
    std::snprintf(indexed, sizeof(indexed), "%s.%d", name.c_str(), index);
    return getSection(indexed);
}

bool IniFile::hasSection(const std::string& name) const
{
    return sectionIndex_.find(name) != sectionIndex_.end();
}

IniFile::VALUE& IniFile::getValue(const std::string& section, const std::string& key)
{
    // Creates the section and key when absent, so even a read through this call adds entries that
    // saveFile will write.
    return ensureSection(section).values.get(key, this);
}

IniFile::KeyTable& IniFile::getSectionValues(const std::string& name)
{
    return ensureSection(name).values;
}

bool IniFile::findPlaceOf(const VALUE* value, std::string& section, std::string& key) const
{
    // A linear search by address, so it finds only a VALUE stored in this file, never a copy of
    // one.
    for (const Section& candidate : sections_) {
        for (const KeyTable::Entry& entry : candidate.values) {
            if (&entry.value == value) {
                section = candidate.name;
                key = entry.key;
                return true;
            }
        }
    }
    return false;
}

} // namespace System
