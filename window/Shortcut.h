#pragma once
// The keyboard shortcut table: every menu command and registered item as a named entry bound to
// a key code, the key names of the system configuration and the user's bindings read from
// "%AppData%\keyboard.ini". Keys that no focused control takes run the entry bound to them.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Window {

class Shortcut {
public:
    // Key code: bits 0-11 the virtual key, plus these modifiers.
    static constexpr int32_t kAlt = 0x1000, kShift = 0x2000, kCtrl = 0x4000;

    struct Entry {
        std::wstring name;
        int32_t code = 0;
        int32_t defaultCode = 0;
        std::function<void()> command;
        HMENU menu = nullptr;
        UINT commandId = 0;
    };

    Shortcut();
    Shortcut(const Shortcut&) = delete;
    Shortcut& operator=(const Shortcut&) = delete;

    // Reads the user's bindings; a broken file keeps what was read before the fault.
    void loadFile();
    // Writes every entry whose key differs from its default; failures are swallowed.
    void saveFile() const;
    void registerShortcut(const std::wstring& name, int32_t defaultCode, std::function<void()> command,
                          HMENU menu = nullptr, UINT commandId = 0);
    const Entry* findByCode(int32_t code) const;
    // "Ctrl+Shift+S"; empty (and a warning in the log) when the key has no name.
    std::wstring getCodeName(int32_t code) const;
    bool processShortcut(UINT key);
    int32_t getKeyCommand(UINT key) const;
    static void discardCharMessages();
    void removeEntries(const std::function<bool(const Entry&)>& match);

    const std::vector<Entry>& entries() const { return entries_; }
    std::vector<Entry>& entries() { return entries_; }
    // Runs the menu bar's command of an identifier; false when it has none (the window service
    // installs it).
    std::function<bool(UINT)> runMenuCommand;

    static std::wstring filePath();
    // The built-in key names, then those of the system configuration's "KeyCode" section.
    void loadKeyNames();

private:
    void addBuiltInKeyNames();
    static int32_t currentModifiers();

    std::vector<Entry> entries_;
    std::unordered_map<int32_t, std::wstring> keyNames_;
    std::unordered_map<std::wstring, int32_t> overrides_;
};

using ShortcutTable = Shortcut;

}  // namespace Window
