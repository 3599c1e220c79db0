/*
 * Reads ini text into named sections of keyed text values, converts the values on request and
 * writes everything back through a temporary file. Files and memory texts share one parser, in
 * which the first occurrence of a key wins. Values stay UTF-8 text, and each conversion parses
 * them anew; a failed one throws with the place, which it finds through the value's pointer to its
 * IniFile, so that object has to outlive its values. Saving sends each line both to the temporary
 * file and to a copy in memory, and the commit compares that copy with the target before replacing
 * it.
 */
#include "core/IniFile.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

#include "core/Exception.h"
#include "core/FileName.h"
#include "core/Log.h"
#include "core/Text.h"

namespace System {
namespace {

// Stands in for every section that does not exist. The reference is not const, but nothing may be
// inserted through it, or the key would show up in all absent sections.
IniFile::Section& emptySection() {
    static IniFile::Section section;
    return section;
}
// Its empty text makes the conversions with a fallback return that fallback and the others throw.
const IniFile::VALUE kEmptyValue{};

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Expects a character that isHex has accepted. Setting bit 0x20 folds capitals to small letters,
// so 'B' and 'b' both give 11.
int hexDigit(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

// Reads six or eight hex digits with spaces allowed around them: "ff8000" gives 1, 128/255, 0 and
// alpha 1. On failure out is left untouched.
bool tryParseRGBA(std::string_view text, RGBA& out) {
    size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return false;
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    if (text.size() != 6 && text.size() != 8) return false;
    float channel[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < text.size(); i += 2) {
        // The length is 6 or 8 here, so text[i + 1] always exists.
        if (!isHex(text[i]) || !isHex(text[i + 1])) return false;
        channel[i / 2] = float(hexDigit(text[i]) * 16 + hexDigit(text[i + 1])) / 255.0f;
    }
    out = {channel[0], channel[1], channel[2], channel[3]};
    return true;
}

[[noreturn]] void throwValueError(const IniFile::VALUE& value, const char* place, const char* message) {
    throw makeFormatException(place, message, L"%s", value.makePlaceText().c_str());
}

// The whole file, or nothing (opened false) when it cannot be opened: a missing file is no error.
std::string readWholeFile(const std::wstring& path, bool& opened) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    // False for any failure to open, also when another program has the file open for writing,
    // since only reading is shared.
    opened = h != INVALID_HANDLE_VALUE;
    if (!opened) return {};
    // Closes the handle on the throwing paths too. It has to follow the test above, because an
    // invalid handle is not null and would be closed as well.
    std::unique_ptr<void, decltype(&CloseHandle)> closer(h, &CloseHandle);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(h, &size)) throw makeLastErrorException("GetFileSizeEx", "System::IniFile::loadFile");
    std::string text(size_t(size.QuadPart), '\0');
    DWORD read = 0;
    if (!text.empty() && !ReadFile(h, text.data(), DWORD(text.size()), &read, nullptr))
        throw makeLastErrorException("ReadFile", "System::IniFile::loadFile");
    // Fewer bytes may have come than the size announced; an empty file skips the read and leaves
    // 0.
    text.resize(read);
    return text;
}

}  // namespace

// Packs red into bits 16 to 23, green into 8 to 15 and blue into 0 to 7, and drops alpha. Channels
// are rounded and then clamped: 0.5 becomes 127.5 and then 128, so (1, 0.5, 0) gives 0xFF8000.
uint32_t colorToRGB(const RGBA& color) {
    auto channel = [](float c) { return uint32_t(std::clamp(std::lround(c * 255.0f), 0L, 255L)); };
    return channel(color.r) << 16 | channel(color.g) << 8 | channel(color.b);
}

RGBA parseRGBA(std::string_view text) {
    RGBA color;
    if (!tryParseRGBA(text, color)) throw makeException("System::parseRGBA", "RGB argument is invalid.");
    return color;
}

// ---- VALUE ----

int32_t IniFile::VALUE::toInt() const {
    int32_t v = 0;
    if (text.empty() || !parseInt(text, v))
        throwValueError(*this, "System::IniFile::VALUE::toInt", "ini file parameter invalid format(int) or undefined.");
    return v;
}

// The fallback covers only an empty text. A text that is there but cannot be parsed still throws,
// so a typing error in the file is reported and not hidden behind the default; toFloatOr does the
// same.
int32_t IniFile::VALUE::toIntOr(int32_t fallback) const {
    if (text.empty()) return fallback;
    int32_t v = 0;
    if (!parseInt(text, v))
        throwValueError(*this, "System::IniFile::VALUE::toInt", "ini file parameter invalid format(int).");
    return v;
}

float IniFile::VALUE::toFloat() const {
    float v = 0;
    if (text.empty() || !parseFloat(text, v))
        throwValueError(*this, "System::IniFile::VALUE::toFloat",
                        "ini file parameter invalid format(float) or undefined.");
    return v;
}

float IniFile::VALUE::toFloatOr(float fallback) const {
    if (text.empty()) return fallback;
    float v = 0;
    if (!parseFloat(text, v))
        throwValueError(*this, "System::IniFile::VALUE::toFloat", "ini file parameter invalid format(float).");
    return v;
}

double IniFile::VALUE::toDouble() const {
    double v = 0;
    if (text.empty() || !parseDouble(text, v))
        throwValueError(*this, "System::IniFile::VALUE::toDouble",
                        "ini file parameter invalid format(double) or undefined.");
    return v;
}

// An empty text counts as undefined and throws, so a setting that may be left empty has to be read
// with toStringOr.
std::wstring IniFile::VALUE::toString() const {
    if (text.empty())
        throwValueError(*this, "System::IniFile::VALUE::toString",
                        "ini file parameter invalid format(UTF8) or undefined.");
    return fromUtf8(text);
}

std::wstring IniFile::VALUE::toStringOr(const std::wstring& fallback) const {
    return text.empty() ? fallback : fromUtf8(text);
}

RGBA IniFile::VALUE::toRGBA() const {
    RGBA color;
    if (!tryParseRGBA(text, color))
        throwValueError(*this, "System::IniFile::VALUE::toRGBA", "ini file parameter invalid format(RGB) or undefined.");
    return color;
}

RGBA IniFile::VALUE::toRGBAOr(const RGBA& fallback) const {
    // A text of spaces is not empty, so it gets no fallback and throws below.
    if (text.empty()) return fallback;
    RGBA color;
    if (!tryParseRGBA(text, color))
        throwValueError(*this, "System::IniFile::VALUE::toRGBA", "ini file parameter invalid format(RGB).");
    return color;
}

std::vector<IniFile::VALUE> IniFile::VALUE::split(std::string_view delimiter) const {
    std::vector<VALUE> parts;
    // Parts point at the value that was first split, even when a part is split again, because
    // makePlaceText finds section and key by that value's address. The original therefore has to
    // stay in place while its parts are in use.
    const VALUE* origin = source ? source : this;
    auto add = [&](std::string_view part) { parts.push_back({std::string(part), owner, origin, line}); };
    // An empty delimiter would be found at start each time without moving on, so the loop below
    // would never end.
    if (delimiter.empty()) {
        add(text);
        return parts;
    }
    size_t start = 0;
    // Empty parts are kept and nothing is trimmed: "1,2,,3" gives "1", "2", "" and "3", and an
    // empty text gives one empty part.
    for (size_t end; (end = text.find(delimiter, start)) != std::string::npos; start = end + delimiter.size())
        add(std::string_view(text).substr(start, end - start));
    add(std::string_view(text).substr(start));
    return parts;
}

std::wstring IniFile::VALUE::makePlaceText(int32_t lineOverride) const {
    if (!owner) return {};
    // This runs while an error message is being built, so a failure in here gives up the place
    // text and does not replace the error being reported.
    try {
        std::wstring place;
        if (!owner->path().empty()) {
            place = L"file=" + owner->path();
            int32_t shown = lineOverride ? lineOverride : line;
            if (shown != 0) place += L"(line " + std::to_wstring(shown) + L")";
        }
        const VALUE* target = source ? source : this;
        // The value is recognised by its address, not its text, so a plain copy gets no section
        // and key. The search goes through all sections, which matters little for a message.
        for (const auto& [name, section] : owner->sections())
            for (const auto& [key, value] : section)
                if (&value == target) return place + L" section=" + fromUtf8(name) + L" key=" + fromUtf8(key);
        return place;
    } catch (const std::exception&) {
        return {};
    }
}

// ---- SectionRef ----

IniFile::Section& IniFile::SectionRef::values() const {
    // Looks the section up by name on every call, so a reference taken before the section was
    // created, or kept after it was removed, still gives the current state.
    auto found = document_->sections_.find(name_);
    return found == document_->sections_.end() ? emptySection() : found->second;
}

const IniFile::VALUE& IniFile::SectionRef::findValue(std::string_view key) const {
    const Section& section = values();
    auto found = section.find(key);
    return found == section.end() ? kEmptyValue : found->second;
}

// For keys that must exist: it throws where findValue returns the empty value. A key that is
// present with an empty text passes.
const IniFile::VALUE& IniFile::SectionRef::getValue(std::string_view key) const {
    const Section& section = values();
    auto found = section.find(key);
    if (found == section.end())
        throw makeFormatException("System::IniFile::SectionRef::getValue", "ini file parameter undefined.", L"%s",
                                  makePlaceText(key).c_str());
    return found->second;
}

std::wstring IniFile::SectionRef::makePlaceText(std::string_view key) const {
    return L" section=" + fromUtf8(name_) + L" key=" + fromUtf8(key);
}

// ---- Save ----

IniFile::Save::Save(const std::wstring& path)
    : path_(FileName::expanded(path)), temporary_(path_ + L".tmp"), uncaught_(std::uncaught_exceptions()) {
    // The temporary name is built from path_, so path_ has to be initialized before it. The
    // temporary file lies beside the target, which lets the commit rename it into place.
    Log::verboseW("System::IniFile::Save::Save", L"saveFile : %s", path.c_str());
    file_.open(temporary_, File::Write);
}

// Commits whatever was written unless commit was already called. A failure here is swallowed,
// since a destructor must not throw, so a caller that needs to know calls commit itself.
IniFile::Save::~Save() {
    if (committed_) return;
    // Compared with the count taken at construction, not with zero, so a Save created while
    // another exception is already unwinding can still succeed.
    if (std::uncaught_exceptions() > uncaught_) {  // the writing failed: keep the previous file
        file_.close();
        DeleteFileW(temporary_.c_str());
        return;
    }
    try {
        commit();
    } catch (const std::exception&) {
    }
}

// The copy in memory must hold the same bytes as the file, since the commit decides by it whether
// the target is already up to date.
void IniFile::Save::write(std::string_view text) {
    file_.write(text.data(), text.size());
    written_.append(text);
}

bool IniFile::Save::targetHoldsWritten() const {
    try {
        bool opened = false;
        const std::string current = readWholeFile(path_, opened);
        return opened && current == written_;
    } catch (const std::exception&) {  // unreadable: write it again
        return false;
    }
}

void IniFile::Save::writeSection(std::string_view name) {
    std::string line = "[";
    for (char c : name) line += c == '\r' || c == '\n' ? ' ' : c;  // one line, as for values
    line.append("]\r\n");
    write(line);
}

void IniFile::Save::writeValue(std::string_view key, std::string_view utf8Value) {
    // A key or value must stay one line: a line break in it would start a new key or section
    // when the file is read back.
    if (key.find_first_of("\r\n=") != std::string_view::npos || key.starts_with('[') || key.starts_with(';')) {
        Log::warn("System::IniFile::Save::writeValue", "invalid key skipped. file=%s", toAnsi(path_).c_str());
        return;
    }
    std::string line;
    line.append(key).append("=");
    // Each break character becomes one space, so "a\r\nb" is stored with two spaces between the
    // letters.
    for (char c : utf8Value) line += c == '\r' || c == '\n' ? ' ' : c;
    line.append("\r\n");
    write(line);
}

void IniFile::Save::writeValue(std::string_view key, std::wstring_view value) { writeValue(key, toUtf8(value)); }

void IniFile::Save::commit() {
    // Set before the work begins, so that the destructor does not try again after a commit that
    // threw.
    committed_ = true;
    // An unchanged target is left alone, which spares the flush and keeps its time of
    // modification.
    if (targetHoldsWritten()) {
        file_.close();
        DeleteFileW(temporary_.c_str());
        return;
    }
    // A file the user made read-only is never replaced: a rename over it can succeed where
    // writing into it would not, and the attribute would go with the contents.
    const DWORD attributes = GetFileAttributesW(path_.c_str());
    // A missing target is the normal first save. Its invalid value has all bits set and would
    // otherwise pass for read-only.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        file_.close();
        DeleteFileW(temporary_.c_str());
        throw makeFormatException("System::IniFile::Save::commit", "the file is read-only.", L"%s", path_.c_str());
    }
    // The contents go to disk before the rename, so that the target's name does not come to stand
    // for data not yet written. If the flush fails, the previous file stays.
    bool flushed = FlushFileBuffers(file_.handle());
    file_.close();
    if (!flushed || !MoveFileExW(temporary_.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // Built before DeleteFileW, which may change the last error that the exception reads.
        Exception e = makeLastErrorException(flushed ? "MoveFileExW" : "FlushFileBuffers", "System::IniFile::Save::commit");
        DeleteFileW(temporary_.c_str());
        throw e;
    }
}

// ---- IniFile ----

IniFile::~IniFile() {
    // path_ comes from a loadFile without merge, so an object filled only from memory or by
    // merging is not saved here.
    if (!saveOnDestroy_ || path_.empty()) return;
    try {
        saveFile(path_);
    } catch (const std::exception&) {  // already logged by the exception's constructor
    }
}

// Splits the text into lines and adds their keys to sections_. Replace and Memory warn about
// repeated keys and record repeated sections; Merge does neither, since overlap with the loaded
// values is expected there.
void IniFile::parse(std::string_view text, Mode mode, bool ansi, const std::wstring& shownPath) {
    const char* place = mode == Mode::Memory ? "System::IniFile::loadMemory" : "System::IniFile::loadFile";
    std::string current;
    int32_t number = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string line(text.substr(start, end - start));
        start = end + 1;
        // Blank lines and comments count too, so the numbers in messages agree with a text editor.
        ++number;
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        // Only a ';' in the first column starts a comment; leading spaces are not skipped.
        if (line.empty() || line[0] == ';') continue;
        // Has to precede the bracket test: in some double-byte code pages the second byte of a
        // character can equal ']'.
        if (ansi) line = toUtf8(fromAnsi(line));
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            current = line.substr(1, line.size() - 2);
            // A repeated header goes on filling the existing section, and its later keys join the
            // earlier ones.
            if (!sections_.try_emplace(current).second && mode != Mode::Merge)
                repeatedSections_.push_back({current, number});
            continue;
        }
        size_t equals = line.find('=');
        // Keys before the first header belong to no section and are skipped with a warning, as are
        // keys after "[]", whose name is empty.
        if (equals == std::string::npos || current.empty()) {
            if (mode == Mode::Memory)
                Log::warn(place, "illegal format. line=%d", number);
            else
                Log::warnW(place, L"ini file line illegal format. file=%s(line %d)", shownPath.c_str(), number);
            continue;
        }
        Section& section = sections_[current];
        // Only the first '=' separates, and spaces are kept: "a=b=c" gives the key "a" and the
        // value "b=c".
        std::string value = line.substr(equals + 1);
        // Every reader of a value stops at a NUL: the value is what comes before it, and the line is kept.
        if (const size_t nul = value.find('\0'); nul != std::string::npos) {
            value.resize(nul);
            cutValues_.push_back({current, line.substr(0, equals), number});
        }
        // Leaves an existing key as it is. In a merge the values loaded earlier therefore win, and
        // the merged file only supplies missing keys.
        auto [it, inserted] = section.try_emplace(line.substr(0, equals), VALUE{std::move(value), this, nullptr, number});
        if (inserted) continue;
        if (mode == Mode::Replace)
            Log::warn(place, "ini file parameter duplicate key? %s", toAnsi(it->second.makePlaceText(number)).c_str());
        else if (mode == Mode::Memory)
            Log::warn(place, "parameter duplicate key? line=%d", number);
    }
}

bool IniFile::loadFile(const std::wstring& path, bool merge, bool ansi, bool skipByteOrderMark) {
    std::wstring expanded = FileName::expanded(path);
    if (!merge) {
        // Set before the file is opened, so a missing file still leaves the path to which the
        // destructor can save a first version. A merge keeps the earlier path.
        path_ = expanded;
        sections_.clear();
        repeatedSections_.clear();
        cutValues_.clear();
    }
    bool opened = false;
    std::string text = readWholeFile(expanded, opened);
    // Without merge the old contents are already gone at this point, so false leaves an empty
    // object.
    if (!opened) return false;
    // Left in place, the mark would stand before the '[' of a first header, which would then not
    // be recognised.
    if (skipByteOrderMark && text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    parse(text, merge ? Mode::Merge : Mode::Replace, ansi, path);
    Log::verboseW("System::IniFile::loadFile", L"load ini file : %s (section=%d)", expanded.c_str(),
                  int(sections_.size()));
    return true;
}

// Adds to what is already loaded and clears nothing; keys that exist keep their values.
void IniFile::loadMemory(std::string_view text) { parse(text, Mode::Memory, false, {}); }

// Sections and keys go out in name order: the maps' own order changes with the history of their
// inserts, and a file written in another order each run is never found unchanged, so every exit
// would rewrite and flush it.
void IniFile::saveFile(const std::wstring& path) {
    // Pointers are sorted, not copies; they hold because the maps do not change until the saving
    // is done.
    std::vector<const Sections::value_type*> sections;
    sections.reserve(sections_.size());
    for (const auto& entry : sections_) sections.push_back(&entry);
    std::sort(sections.begin(), sections.end(), [](auto* a, auto* b) { return a->first < b->first; });
    // If a write throws from here on, the destructor of save removes the temporary file and the
    // old file stays.
    Save save(path);
    std::vector<const Section::value_type*> values;
    for (const auto* entry : sections) {
        save.writeSection(entry->first);
        values.clear();
        for (const auto& value : entry->second) values.push_back(&value);
        std::sort(values.begin(), values.end(), [](auto* a, auto* b) { return a->first < b->first; });
        for (const auto* value : values) save.writeValue(value->first, std::string_view(value->second.text));
    }
    // Called explicitly so that a failure reaches the caller; the destructor would swallow it.
    save.commit();
}

// Creates nothing: an unknown name gives a reference that reads as an empty section.
IniFile::SectionRef IniFile::getSection(std::string_view name) { return {this, std::string(name)}; }

IniFile::SectionRef IniFile::getIndexedSection(std::string_view name, int index) {
    char buffer[64];
    // "Item" with 3 gives "Item.3". The precision limits the read to the view, which need not end
    // in a NUL, and the buffer cuts the result at 63 characters.
    snprintf(buffer, sizeof buffer, "%.*s.%d", int(name.size()), name.data(), index);
    return getSection(buffer);
}

IniFile::SectionRef IniFile::getOrCreateSection(std::string_view name) {
    // The section exists from here on even without keys, so it is also written by saveFile.
    sections_.try_emplace(std::string(name));
    return getSection(name);
}

bool IniFile::hasSection(std::string_view name) const { return sections_.find(name) != sections_.end(); }

IniFile::VALUE& IniFile::getOrCreateValue(std::string_view section, std::string_view key) {
    Section& values = sections_.try_emplace(std::string(section)).first->second;
    auto found = values.find(key);
    if (found != values.end()) return found->second;
    return values.try_emplace(std::string(key), VALUE{{}, this, nullptr, 0}).first->second;
}

// An unknown name is ignored. References to the section's values end with it, as do the source
// pointers of parts split from them.
void IniFile::removeSection(std::string_view name) {
    auto found = sections_.find(name);
    if (found != sections_.end()) sections_.erase(found);
}

}  // namespace System
