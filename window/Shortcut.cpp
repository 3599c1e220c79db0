/*
 * Binds key codes to commands and runs them on key presses. A code holds the key in its low 12
 * bits and the modifiers above them; 0 means no key. The constructor loads the key names and the
 * user's overrides first, because registerShortcut needs both to settle a command's code and its
 * menu text. After that processShortcut looks pressed keys up among the entries, and saveFile
 * writes back those that differ from their defaults.
 */
#include "window/Shortcut.h"

#include <exception>

#include "core/FileName.h"
#include "core/IniFile.h"
#include "core/Log.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "core/WindowMouseService.h"
#include "project/UndoService.h"
#include "window/WindowMenu.h"

namespace Window {

Shortcut::Shortcut() {
    loadKeyNames();
    loadFile();
}

std::wstring Shortcut::filePath() { return System::FileName::expanded(L"%AppData%\\keyboard.ini"); }

// The names every keyboard has; the system configuration's "KeyCode" section adds the rest and
// may rename these.
void Shortcut::addBuiltInKeyNames() {
    for (wchar_t c = L'A'; c <= L'Z'; ++c) keyNames_[c] = std::wstring(1, c);
    for (wchar_t c = L'0'; c <= L'9'; ++c) {
        keyNames_[c] = std::wstring(1, c);
        // The digit's distance from '0' picks the numpad key, so '3' also names VK_NUMPAD0 + 3.
        keyNames_[VK_NUMPAD0 + (c - L'0')] = std::wstring(1, c) + L" (NumPad)";
    }
    const std::pair<int32_t, const wchar_t*> named[] = {
        {VK_BACK, L"BackSpace"}, {VK_TAB, L"Tab"},       {VK_RETURN, L"Enter"},   {VK_SPACE, L"Space"},
        {VK_INSERT, L"Insert"},  {VK_DELETE, L"Delete"}, {VK_HOME, L"Home"},      {VK_END, L"End"},
        {VK_PRIOR, L"PageUp"},   {VK_NEXT, L"PageDown"}, {VK_UP, L"\u2191"},      {VK_DOWN, L"\u2193"},
        {VK_LEFT, L"\u2190"},    {VK_RIGHT, L"\u2192"},  {VK_DIVIDE, L"/ (NumPad)"}, {VK_MULTIPLY, L"* (NumPad)"},
        {VK_SUBTRACT, L"- (NumPad)"}, {VK_ADD, L"+ (NumPad)"}, {VK_DECIMAL, L". (NumPad)"},
    };
    for (const auto& [code, name] : named) keyNames_[code] = name;
    for (int n = 1; n <= 12; ++n) keyNames_[VK_F1 + n - 1] = L"F" + std::to_wstring(n);
}

void Shortcut::loadKeyNames() {
    keyNames_.clear();
    // Comes first so that the configuration below can replace these names.
    addBuiltInKeyNames();
    auto* settings = System::Singleton<Setting::SettingService>::instance();
    if (!settings) return;
    for (const auto& [key, value] : settings->systemConfig().getSection("KeyCode").values()) {
        // Inside the loop, so a bad key costs only its own entry.
        try {
            size_t used = 0;
            int code = std::stoi(key, &used);
            // stoi stops at the first character that is no digit; comparing the used length
            // rejects a key such as "65x".
            if (used != key.size() || value.text.empty()) continue;
            keyNames_[code & 0xfff] = value.toString();
        } catch (const std::exception&) {
            // a key that is not a number or a value that is not UTF-8 is skipped
        }
    }
}

void Shortcut::loadFile() {
    overrides_.clear();
    System::IniFile file;
    try {
        file.loadFile(filePath());
    } catch (const std::exception&) {
        // Without a readable file there are no overrides and the defaults apply.
        return;
    }
    try {
        for (int n = 0;; ++n) {
            auto section = file.getIndexedSection("shortcut", n);
            // Sections are numbered from 0 without gaps; the first missing number ends the list.
            if (!section.exists()) break;
            std::wstring name = section.getValue("name").toString();
            int32_t code = section.getValue("code").toInt();
            // With a repeated name the first section wins, as emplace does not replace.
            overrides_.emplace(name, code);
        }
    } catch (const std::exception&) {
        // a broken section ends the reading; the bindings read so far stay
    }
}

void Shortcut::saveFile() const {
    try {
        System::IniFile::Save save(filePath());
        int n = 0;
        for (const Entry& entry : entries_) {
            // An entry that lost its key has code 0, which differs from its default, so it is
            // written too and stays without a key after the next load.
            if (entry.code == entry.defaultCode) continue;
            // n grows only for written entries, which keeps the numbering free of the gaps that
            // would stop loadFile.
            save.writeSection("shortcut." + std::to_string(n++));
            save.writeValue("name", std::wstring_view(entry.name));
            save.writeValue("code", std::to_string(entry.code));
        }
        save.commit();
    } catch (const std::exception&) {
    }
}

void Shortcut::registerShortcut(const std::wstring& name, int32_t defaultCode, std::function<void()> command,
                                HMENU menu, UINT commandId) {
    int32_t code = defaultCode;
    // An override takes its key from whichever earlier entry holds it, while a default gives way.
    // If one command holds 65 and the next has an override of 65, the first drops to 0; if the
    // next merely defaults to 65, it gets 0 itself.
    if (auto it = overrides_.find(name); it != overrides_.end()) {
        code = it->second;
        for (Entry& entry : entries_)
            if (code != 0 && entry.code == code) entry.code = 0;
    } else if (code != 0 && findByCode(code)) {
        code = 0;
    }
    if (menu) WindowMenu::setItemShortcutText(menu, commandId, code ? getCodeName(code) : std::wstring());
    entries_.push_back({name, code, defaultCode, std::move(command), menu, commandId});
}

const Shortcut::Entry* Shortcut::findByCode(int32_t code) const {
    // Many entries may have no key, so 0 must not match them.
    if (code == 0) return nullptr;
    for (const Entry& entry : entries_)
        if (entry.code == code) return &entry;
    return nullptr;
}

std::wstring Shortcut::getCodeName(int32_t code) const {
    // The modifier bits are masked off, since names are stored by key alone.
    auto it = keyNames_.find(code & 0xfff);
    if (it == keyNames_.end()) {
        System::Log::warn("Window::Shortcut::getCodeName", "invalid shortcut key code. %08x", unsigned(code));
        return {};
    }
    std::wstring text;
    if (code & kCtrl) text += L"Ctrl+";
    if (code & kShift) text += L"Shift+";
    if (code & kAlt) text += L"Alt+";
    return text + it->second;
}

int32_t Shortcut::currentModifiers() {
    int32_t code = 0;
    // The high bit of GetKeyState means the key is down.
    if (GetKeyState(VK_CONTROL) & 0x8000) code |= kCtrl;
    if (GetKeyState(VK_SHIFT) & 0x8000) code |= kShift;
    if (GetKeyState(VK_MENU) & 0x8000) code |= kAlt;
    return code;
}

bool Shortcut::processShortcut(UINT key) {
    int32_t code = int32_t(key & 0xfff) | currentModifiers();
    const Entry* entry = findByCode(code);
    // The exact combination goes first; failing that, the bits above the low 13 are dropped and
    // the lookup is repeated.
    if (!entry && (code & 8191) != 0) entry = findByCode(code & 8191);
    if (!entry) return false;
    if (auto* mouse = System::Singleton<WindowMouseService>::instance()) mouse->cancelCapture();
    // While an undo step is still open the command does not run and the key is reported as not
    // handled, though the mouse capture has already been cancelled.
    if (auto* undo = System::Singleton<Undo::UndoService>::instance(); undo && undo->isStepOpen()) return false;
    // Copies: the command may rebuild the menus and with them the entries.
    if (entry->menu) {
        UINT id = entry->commandId;
        // Entries with a menu run through their menu id, and their own command is not called.
        if (runMenuCommand) runMenuCommand(id);
    } else if (auto command = entry->command) {
        command();
    }
    return true;
}

int32_t Shortcut::getKeyCommand(UINT key) const {
    const Entry* entry = findByCode(int32_t(key & 0xfff) | currentModifiers());
    // Gives the default code of the command now bound to the pressed keys, so a caller can compare
    // with defaults even after the user has moved the command to another key. 0 means nothing is
    // bound.
    return entry ? entry->defaultCode : 0;
}

void Shortcut::discardCharMessages() {
    MSG msg;
    // Removes the characters already queued for this thread's windows, so that a key already
    // handled does not also type text.
    while (PeekMessageW(&msg, nullptr, WM_CHAR, WM_CHAR, PM_REMOVE)) {
    }
}

// Erasing moves the remaining entries, so a pointer from findByCode must not be kept across this
// call.
void Shortcut::removeEntries(const std::function<bool(const Entry&)>& match) { std::erase_if(entries_, match); }

}  // namespace Window
