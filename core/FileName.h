#pragma once
// Path variables ("%AppData%", "%Log%", ...) written at the front of stored paths and expanded
// just before use, and the small path operations shared by the program.
#include <string>
#include <vector>

namespace System {

class FileName {
public:
    static void expandVariables(std::wstring& path);
    static std::wstring expanded(std::wstring path) { expandVariables(path); return path; }
    static std::wstring expandPath(const std::wstring& path) { return expanded(path); }
    static void initializeVariableList();
    static void addVariable(const std::wstring& name, const std::wstring& folder);

    static std::wstring getDirectoryName(const std::wstring& path);
    static std::wstring getBaseName(const std::wstring& path);
    static std::wstring getExtension(const std::wstring& path);
    // A path as a message shows it: whole when it has at most kShownPathLimit characters, else
    // as much of the beginning of its folder as fits, "…" and its file name (a name that alone is
    // too long keeps its end, where its extension is), so a message always names the file.
    static constexpr size_t kShownPathLimit = 400;
    static std::wstring shownPath(const std::wstring& path, size_t limit = kShownPathLimit);
    // Whether a name typed by the user can stand as one file name inside a folder: not empty,
    // no separators, wildcards or control characters, not "." or "..", no trailing dot or space,
    // and no device name (CON, NUL, COM1, ... with or without an extension).
    static bool isPlainName(const std::wstring& name);
    static std::wstring makeTimeStampName(const std::wstring& folder, const std::wstring& prefix,
                                          const std::wstring& extension);

    // File-dialog filter lists: NUL-separated (description, patterns) pairs ended by an empty string.
    static std::vector<std::wstring> getFilterExtensionList(const std::wstring& filter);
    static int findFilterIndex(const std::wstring& filter, const std::wstring& path);
    static std::wstring getFilterExtension(const std::wstring& filter, int index);
};

}  // namespace System
