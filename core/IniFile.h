#pragma once
// The one reader and writer of every ini-style text file: "[section]" lines and "key=value"
// lines, kept exactly as written (no trimming, case-sensitive), values as UTF-8. Typed readers
// throw texts that name the file, line, section and key of the value.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/File.h"
#include "core/Hash.h"

namespace System {

struct RGBA {
    float r = 0, g = 0, b = 0, a = 1;
    bool operator==(const RGBA&) const = default;
};

// 0xRRGGBB of a colour, each channel rounded half away from zero and clamped; alpha dropped.
uint32_t colorToRGB(const RGBA& color);
// Six (RGB) or eight (RGBA) hexadecimal digits, spaces around ignored; throws "RGB argument is invalid.".
RGBA parseRGBA(std::string_view text);

class IniFile {
public:
    struct VALUE {
        std::string text;
        IniFile* owner = nullptr;
        const VALUE* source = nullptr;  // the value a split part was cut from
        int32_t line = 0;

        int32_t toInt() const;
        int32_t toIntOr(int32_t fallback) const;
        float toFloat() const;
        float toFloatOr(float fallback) const;
        double toDouble() const;
        std::wstring toString() const;
        std::wstring toStringOr(const std::wstring& fallback) const;
        RGBA toRGBA() const;
        RGBA toRGBAOr(const RGBA& fallback) const;
        std::vector<VALUE> split(std::string_view delimiter) const;
        // "file=<path>(line n) section=<s> key=<k>", the note of every typed reader's error.
        std::wstring makePlaceText(int32_t lineOverride = 0) const;
    };

    using Section = std::unordered_map<std::string, VALUE, Fnv1aHash, std::equal_to<>>;
    using Sections = std::unordered_map<std::string, Section, Fnv1aHash, std::equal_to<>>;

    // A section of a document by name. Lookups through it never fail: a missing section reads
    // as the shared empty section; getOrCreateValue creates what is missing.
    class SectionRef {
    public:
        SectionRef(IniFile* document, std::string name) : document_(document), name_(std::move(name)) {}
        const std::string& name() const { return name_; }
        IniFile& document() const { return *document_; }
        // The section's values (the shared empty section when it does not exist).
        Section& values() const;
        bool exists() const { return document_->hasSection(name_); }
        // The value, or the shared empty value when the key is missing.
        const VALUE& findValue(std::string_view key) const;
        // The value; throws "ini file parameter undefined." when the key is missing.
        const VALUE& getValue(std::string_view key) const;
        VALUE& getOrCreateValue(std::string_view key) const { return document_->getOrCreateValue(name_, key); }
        std::wstring makePlaceText(std::string_view key) const;

    private:
        IniFile* document_;
        std::string name_;
    };

    // Writes "[section]" and "key=value" lines with CRLF. The lines go to a temporary file
    // beside the target, which replaces the target only once everything was written, so a
    // failed write never destroys the previous file. A target that already holds the same lines is
    // left as it is: flushing a file to the disk can wait for every other file the system still
    // has to write (an export's output among them).
    class Save {
    public:
        explicit Save(const std::wstring& path);
        ~Save();
        Save(const Save&) = delete;
        Save& operator=(const Save&) = delete;

        void writeSection(std::string_view name);
        void writeValue(std::string_view key, std::string_view utf8Value);
        void writeValue(std::string_view key, std::wstring_view value);
        // Puts the written file in place of the target; throws when that fails or the target is
        // read-only.
        void commit();

    private:
        void write(std::string_view text);
        bool targetHoldsWritten() const;

        std::wstring path_, temporary_;
        std::string written_;
        File file_;
        int uncaught_;
        bool committed_ = false;
    };

    IniFile() = default;
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    // False when the file cannot be opened (missing, or held by another program); the document
    // is then empty (or unchanged when merging). A UTF-8 byte-order mark is part of the first
    // line unless the caller's documents may come from editors that put one there.
    bool loadFile(const std::wstring& path, bool merge = false, bool ansi = false, bool skipByteOrderMark = false);
    void loadMemory(std::string_view text);
    void saveFile(const std::wstring& path);

    SectionRef getSection(std::string_view name);
    SectionRef getIndexedSection(std::string_view name, int index);
    SectionRef getOrCreateSection(std::string_view name);
    bool hasSection(std::string_view name) const;
    VALUE& getOrCreateValue(std::string_view section, std::string_view key);
    void removeSection(std::string_view name);

    const std::wstring& path() const { return path_; }
    const Sections& sections() const { return sections_; }
    // Each "[section]" line of the text read that names a section met before (its keys went into
    // the first, where a key already there kept its first value): the name and the line number.
    struct RepeatedSection {
        std::string name;
        int32_t line = 0;
    };
    const std::vector<RepeatedSection>& repeatedSections() const { return repeatedSections_; }
    // Each value of the text read that held a NUL byte: it is read up to the NUL.
    struct CutValue {
        std::string section, key;
        int32_t line = 0;
    };
    const std::vector<CutValue>& cutValues() const { return cutValues_; }
    void setSaveOnDestroy(bool save) { saveOnDestroy_ = save; }

private:
    enum class Mode { Replace, Merge, Memory };
    void parse(std::string_view text, Mode mode, bool ansi, const std::wstring& shownPath);

    Sections sections_;
    std::vector<RepeatedSection> repeatedSections_;
    std::vector<CutValue> cutValues_;
    std::wstring path_;
    bool saveOnDestroy_ = false;
};

}  // namespace System
