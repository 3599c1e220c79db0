/*
 * Expands path variables at the front of stored paths, takes paths apart, shortens them for
 * messages, judges typed names and reads file-dialog filter lists. The variables live in one table
 * shared by the whole process; the first expansion that finds it empty fills it, which also
 * creates the data folders on disk. The other operations work on their arguments alone, except
 * that a time-stamped name reads the local clock and passes through the expansion. The filter
 * queries share one walker, which hands each entry's patterns to a callback that decides whether
 * the walk goes on.
 */
#include "core/FileName.h"

#include <windows.h>
#include <knownfolders.h>
#include <pathcch.h>
#include <shlobj.h>

#include <cwchar>
#include <cwctype>
#include <functional>
#include <unordered_map>

#include "core/Exception.h"
#include "core/File.h"
#include "core/Hash.h"

namespace System {
namespace {

using VariableTable = std::unordered_map<std::wstring, std::wstring, Fnv1aHash, std::equal_to<>>;
// A local static is built on the first call, so code that runs before the entry point can already
// reach the table.
VariableTable& variables() {
    static VariableTable table;
    return table;
}

std::wstring lower(std::wstring text) {
    for (auto& c : text) c = towlower(c);
    return text;
}

// Calls fn(patterns) for every entry of a filter list; fn returns false to stop.
void forEachFilterEntry(const std::wstring& filter, const std::function<bool(const std::vector<std::wstring>&)>& fn) {
    // With "All\0*.a;*.b\0" the description ends at 3, the patterns run from 4 to 11 and give
    // "*.a" and "*.b", and the next round starts at 12, the size, where the walk ends. An empty
    // description ends it too.
    size_t pos = 0;
    while (pos < filter.size() && filter[pos] != L'\0') {
        pos = filter.find(L'\0', pos);  // skip the description
        if (pos == std::wstring::npos) return;
        ++pos;
        size_t end = filter.find(L'\0', pos);
        // The last pattern list may lack its closing NUL.
        if (end == std::wstring::npos) end = filter.size();
        std::vector<std::wstring> patterns;
        // The test is s <= end, so an empty pattern list still gives one empty pattern; the last
        // piece sets s to end + 1 and leaves the loop.
        for (size_t s = pos; s <= end;) {
            size_t e = filter.find(L';', s);
            // The search runs past the NUL, so a semicolon beyond end belongs to a later entry and
            // must not be used.
            if (e == std::wstring::npos || e > end) e = end;
            patterns.push_back(filter.substr(s, e - s));
            s = e + 1;
        }
        if (!fn(patterns)) return;
        pos = end + 1;
    }
}

// The extension a "*.ext" pattern names, or empty for other patterns and "*.*".
std::wstring patternExtension(const std::wstring& pattern) {
    // "*.PNG" gives "png", in the lower case that getExtension also returns, so the two compare
    // directly. The length test makes pattern[2] readable and refuses a bare "*.".
    if (pattern.size() < 3 || pattern.compare(0, 2, L"*.") != 0 || pattern[2] == L'*') return {};
    return lower(pattern.substr(2));
}

}  // namespace

// emplace keeps an existing entry, so the first folder given for a name stays. A variable added
// before the first expansion makes the table non-empty, and expandVariables then no longer fills
// it: initializeVariableList has to be called explicitly in that case.
void FileName::addVariable(const std::wstring& name, const std::wstring& folder) {
    variables().emplace(name, folder);
}

void FileName::initializeVariableList() {
    std::wstring install = File::getModulePath(nullptr);
    if (install.empty()) throw makeLastErrorException("GetModuleFileNameW", "System::FileName::initializeVariableList");
    // The call shortens the path inside the string's own buffer, and the size it takes counts the
    // closing NUL. The string keeps its old length until the resize below cuts it at the new NUL.
    HRESULT hr = PathCchRemoveFileSpec(install.data(), install.size() + 1);
    if (FAILED(hr)) throw makeHResultException("PathCchRemoveFileSpec", "System::FileName::initializeVariableList", hr);
    install.resize(wcslen(install.c_str()));
    addVariable(L"%AppInstall%", install);

    std::wstring data = install + L"\\data";
    DWORD attributes = GetFileAttributesW(data.c_str());
    // A "data" folder beside the program wins over the common one; a plain file of that name does
    // not count. The invalid value has every bit set, the directory bit included, so it needs its
    // own test.
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        data = File::getSystemDirectory(FOLDERID_ProgramData) + L"\\kelvra2";
    // Has to come before the loop, whose folders lie inside this one.
    File::createDirectory(data);
    addVariable(L"%AppData%", data);
    for (const wchar_t* name : {L"Plugin", L"Script", L"Default", L"Alias", L"Preset", L"Figure", L"Transition",
                                L"Language", L"Backup", L"Log", L"Package"}) {
        std::wstring folder = data + L"\\" + name;
        File::createDirectory(folder);
        addVariable(std::wstring(L"%") + name + L"%", folder);
    }
}

// Only a variable at the very front is looked up, by its exact case; an unknown name or a path
// starting with "%%" stays as it is. For "%Log%\a.txt" the closing sign is at 4 and the name is
// "%Log%". Further occurrences of that same name are replaced as well, other variables are not.
void FileName::expandVariables(std::wstring& path) {
    if (path.size() < 3 || path[0] != L'%' || path[1] == L'%') return;
    size_t close = path.find(L'%', 1);
    if (close == std::wstring::npos) return;
    if (variables().empty()) initializeVariableList();
    std::wstring name = path.substr(0, close + 1);
    auto found = variables().find(name);
    if (found == variables().end()) return;
    const std::wstring& folder = found->second;
    // The search goes on behind the inserted folder, so a folder whose own text contains the name
    // cannot be expanded again without end.
    for (size_t pos = path.find(name); pos != std::wstring::npos; pos = path.find(name, pos + folder.size()))
        path.replace(pos, name.size(), folder);
}

// Only the backslash separates here: "C:\a.txt" gives "C:", and a path without a backslash gives
// an empty text.
std::wstring FileName::getDirectoryName(const std::wstring& path) {
    size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// Only the last dot counts: "a.tar.gz" gives "a.tar", and ".ini" gives an empty name.
std::wstring FileName::getBaseName(const std::wstring& path) {
    size_t slash = path.rfind(L'\\');
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind(L'.');
    return dot == std::wstring::npos ? name : name.substr(0, dot);
}

std::wstring FileName::shownPath(const std::wstring& path, size_t limit) {
    // Below 2 there is no room for "…" and one more character, so the path is returned whole even
    // though it is longer than the limit.
    if (path.size() <= limit || limit < 2) return path;
    auto lowSurrogate = [](wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; };
    const size_t slash = path.find_last_of(L"\\/");
    const size_t nameStart = slash == std::wstring::npos ? 0 : slash + 1;
    // The 2 stands for "…" and the separator. Without a separator nameStart is 0 and the test
    // always holds, because the path is already longer than the limit; the code below can
    // therefore rely on slash being a position.
    if (path.size() - nameStart + 2 > limit) {
        size_t from = path.size() - (limit - 1);  // the end of the name, after "…"
        if (lowSurrogate(path[from])) ++from;       // a surrogate pair stays whole
        return L"…" + path.substr(from);
    }
    // Cannot go below zero after the test above. With limit 10, "C:\folder\a.txt" has a name of 5,
    // so 3 characters are kept and the result "C:\…\a.txt" has exactly 10.
    size_t kept = limit - (path.size() - nameStart) - 2;  // the folder's beginning, "…" and the separator
    // path[kept] is the first character left out; if it is the second half of a pair, the first
    // half has to go too.
    if (kept > 0 && lowSurrogate(path[kept])) --kept;
    return path.substr(0, kept) + L"…" + path.substr(slash);
}

bool FileName::isPlainName(const std::wstring& name) {
    if (name.empty() || name.size() > 200 || name.back() == L'.' || name.back() == L' ') return false;
    for (wchar_t c : name)
        if (c < 32 || wcschr(L"\\/:*?\"<>|", c)) return false;
    // Refuses two dots in a row anywhere, so "a..b" is no plain name either.
    if (name.find(L"..") != std::wstring::npos) return false;
    // A device name counts up to the first dot and without trailing spaces, so "nul.tar.gz" and
    // "CON .txt" are both refused.
    std::wstring stem = name.substr(0, name.find(L'.'));
    while (!stem.empty() && stem.back() == L' ') stem.pop_back();
    for (wchar_t& c : stem) c = wchar_t(towupper(c));
    for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"})
        if (stem == device) return false;
    // The size test makes stem[3] readable and lets longer names through: "COM1" is refused,
    // "COM10" is accepted.
    return !(stem.size() == 4 && (stem.starts_with(L"COM") || stem.starts_with(L"LPT")) && stem[3] >= L'0' &&
             stem[3] <= L'9');
}

// A dot before the last backslash belongs to a folder: in "C:\a.b\file" the dot is at 4 and the
// name starts at 7, so the result is empty. The extension comes back in lower case and without its
// dot.
std::wstring FileName::getExtension(const std::wstring& path) {
    size_t slash = path.rfind(L'\\');
    size_t start = slash == std::wstring::npos ? 0 : slash + 1;
    size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos || dot < start) return {};
    return lower(path.substr(dot + 1));
}

std::wstring FileName::makeTimeStampName(const std::wstring& folder, const std::wstring& prefix,
                                         const std::wstring& extension) {
    SYSTEMTIME t;
    GetLocalTime(&t);
    wchar_t stamp[512];
    _snwprintf(stamp, 511, L"%s_%02d-%02d-%02d_%02d-%02d-%02d-%03d", prefix.c_str(), t.wYear, t.wMonth, t.wDay,
               t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
    // _snwprintf writes no closing NUL when the text fills the count or is cut, so the last
    // element is set by hand.
    stamp[511] = L'\0';
    // Folder and stamp are joined directly, so the folder must bring its own closing separator. It
    // may begin with a variable, which is expanded here.
    return expanded(folder + stamp + L"." + extension);
}

std::vector<std::wstring> FileName::getFilterExtensionList(const std::wstring& filter) {
    std::vector<std::wstring> list;
    forEachFilterEntry(filter, [&](const std::vector<std::wstring>& patterns) {
        for (const auto& p : patterns)
            if (auto ext = patternExtension(p); !ext.empty()) list.push_back(ext);
        return true;
    });
    return list;
}

// Counts entries from 1 and returns 0 when none matches. "*.*" matches nothing here, so with
// kProjectFilter "a.kvp2" gives 1 and "a.txt" gives 0; a path without an extension gives 0 as
// well.
int FileName::findFilterIndex(const std::wstring& filter, const std::wstring& path) {
    std::wstring ext = getExtension(path);
    int index = 0, found = 0;
    forEachFilterEntry(filter, [&](const std::vector<std::wstring>& patterns) {
        ++index;
        for (const auto& p : patterns)
            if (auto e = patternExtension(p); !e.empty() && e == ext) { found = index; return false; }
        return true;
    });
    return found;
}

// Takes an index counted from 0, while findFilterIndex returns one counted from 1. An index
// outside the list gives an empty text, and an entry "*.*" gives "*", since the pattern is tested
// here without patternExtension.
std::wstring FileName::getFilterExtension(const std::wstring& filter, int index) {
    int current = 0;
    std::wstring result;
    forEachFilterEntry(filter, [&](const std::vector<std::wstring>& patterns) {
        if (current++ != index) return true;
        for (const auto& p : patterns)
            if (p.size() >= 3 && p.compare(0, 2, L"*.") == 0) { result = lower(p.substr(2)); break; }
        return false;
    });
    return result;
}

}  // namespace System
