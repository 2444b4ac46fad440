#pragma once

#include "system/AtomicFileWriter.h"

#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace System {

// The sectioned key=value store behind every ini-style file of ours (settings, conf files,
// projects, aliases ...). Text is UTF-8 in memory and on disk; every value remembers its file and
// line so that a failed conversion names them. Sections and keys keep their creation order, so
// saved files diff cleanly. Not locked: one thread at a time.
class IniFile {
public:
    class VALUE;
    class KeyTable;
    class SectionRef;
    class Save;

    struct RGBA {
        float r = 0.0f;
        float g = 0.0f;
        float b = 0.0f;
        float a = 1.0f;
    };
    // Six or eight hex digits (RRGGBB[AA]) with optional spaces around them; false for anything
    // else, leaving the colour as it was.
    static bool parseRGBA(std::string_view text, RGBA& color);

    // One value: the UTF-8 bytes after the first "=" of its line.
    class VALUE {
    public:
        VALUE() = default;
        // A value made in memory (no file, line 0).
        explicit VALUE(std::string text) : text(std::move(text)) {}
        VALUE(std::string text, const IniFile* file, int line, const VALUE* parent = nullptr)
            : text(std::move(text)), file_(file), parent_(parent), line_(line)
        {
        }

        std::string text;

        const IniFile* getFile() const { return file_; }
        const VALUE* getParent() const { return parent_; }
        int getLine() const { return line_; }

        // "file=<path>(line N) section=<s> key=<k>" as far as known; lineOverride replaces the line.
        std::wstring getPlaceText(int lineOverride = 0) const;
        // Cut at every separator character; always at least one piece, empty pieces included.
        std::vector<VALUE> split(const char* separators) const;

        // Without a default an empty text is an error; with one it gives the default.
        int toInt() const;
        int toInt(int defaultValue) const;
        float toFloat() const;
        float toFloat(float defaultValue) const;
        double toDouble() const;
        std::wstring toString() const;
        std::wstring toString(const wchar_t* defaultValue) const;
        // Six or eight hex digits (RRGGBB[AA]) with optional spaces around them.
        RGBA toRGBA() const;

    private:
        const IniFile* file_ = nullptr;
        const VALUE* parent_ = nullptr;
        int line_ = 0;
    };

    // The keys of one section in creation order. Values never move once added, so references
    // stay valid until the store is cleared by a non-merging load.
    class KeyTable {
    public:
        struct Entry {
            std::string key;
            VALUE value;
        };

        VALUE* find(const std::string& key);
        const VALUE* find(const std::string& key) const;
        // The value of the key, created empty (owned by file, line 0) when absent.
        VALUE& get(const std::string& key, const IniFile* file);
        // Adds the value unless the key exists; returns the stored value and whether it was added.
        std::pair<VALUE*, bool> insert(const std::string& key, VALUE value);

        std::deque<Entry>::const_iterator begin() const { return entries_.begin(); }
        std::deque<Entry>::const_iterator end() const { return entries_.end(); }
        size_t size() const { return entries_.size(); }
        bool empty() const { return entries_.empty(); }

    private:
        std::deque<Entry> entries_;
        std::unordered_map<std::string, size_t> index_;
    };

    struct Section {
        std::string name;
        KeyTable values;
    };

    // A light reference to a section, or to the shared empty section (empty name) when absent.
    class SectionRef {
    public:
        const std::string& getName() const { return section_->name; }
        bool exists() const { return !section_->name.empty(); }
        const KeyTable& getValues() const { return section_->values; }

        // The value, or the shared empty value (no file) when absent.
        const VALUE& findValue(const std::string& key) const;
        // The value; throws "ini file parameter undefined." when absent.
        const VALUE& getValue(const std::string& key) const;
        // " section=<name> key=<key>"
        std::wstring getPlaceText(const std::string& key) const;

    private:
        friend class IniFile;
        explicit SectionRef(const Section* section) : section_(section) {}

        const Section* section_;
    };

    // Writes ini text without a store: "[name]" and "key=value" lines ended by CR LF, UTF-8.
    // Nothing replaces the target until commit(); destroyed without it the old file stays.
    // Names and values keep every byte the reader gives back; an LF, a CR before a line end and
    // a Ctrl-Z would start new lines or end the file on the next load, so they are written as
    // spaces and a WARN line is logged. A key the reader would not give back (one holding "=",
    // a line break or Ctrl-Z, beginning with ";", or beginning with "[" on a line ending in "]")
    // throws "ini file key cannot be stored." and the target stays as it was.
    class Save {
    public:
        // Logs "saveFile : <path>" and creates the temporary file; the path is used unchanged.
        explicit Save(const std::wstring& path);

        void writeSection(std::string_view name);
        void writeValue(std::string_view key, std::wstring_view value);
        // The UTF-8 text as stored.
        void writeUtf8Value(std::string_view key, std::string_view text);
        // Flushes and replaces the target file in one step.
        void commit();

    private:
        void writeLine(std::string line);

        AtomicFileWriter file_;
    };

    IniFile() = default;
    // Saves to the remembered path first when setSaveOnDestroy(true) was called; a failure is
    // logged (when the error is built) and swallowed so that shutdown goes on.
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    // Reads a file (the path may begin with a path variable). Without merge the store is cleared
    // first and the expanded path remembered; with merge only missing sections and keys are
    // added. A codePage other than 0 reads a file of another program in that code page (legacy
    // files: 932) instead of UTF-8. A missing file reads as empty; a file that exists but cannot
    // be opened or read throws (a locked file must not pass for an empty one).
    void loadFile(const std::wstring& path, bool merge = false, unsigned codePage = 0);
    // Writes the whole store through Save; the path is used unchanged.
    void saveFile(const std::wstring& path) const;

    SectionRef getSection(const std::string& name) const;
    // The section "<name>.<index>".
    SectionRef getIndexedSection(const std::string& name, int index) const;
    bool hasSection(const std::string& name) const;
    // The value, created empty (with its section) when absent.
    VALUE& getValue(const std::string& section, const std::string& key);
    // The section's keys, created empty when absent.
    KeyTable& getSectionValues(const std::string& name);

    // Every section in file (creation) order.
    const std::deque<Section>& getSections() const { return sections_; }
    const std::wstring& getPath() const { return path_; }
    void setSaveOnDestroy(bool save) { saveOnDestroy_ = save; }

    // Finds the section and key under which the value is stored; false when it is not stored here.
    bool findPlaceOf(const VALUE* value, std::string& section, std::string& key) const;

private:
    Section& ensureSection(const std::string& name);
    void clear();

    std::deque<Section> sections_;
    std::unordered_map<std::string, size_t> sectionIndex_;
    std::wstring path_;
    bool saveOnDestroy_ = false;
};

} // namespace System
