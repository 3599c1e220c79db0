/*
 * Implements the dialog's input fields, texts and buttons, together with the checks they share.
 * create makes an item's window from its stored value, update writes the stored value to the
 * window again, and submit reads the window, checks it and stores the result. A refused submit
 * returns false, leaves the stored value as it was and reports through showInvalid, which also
 * keeps the message in lastRefusal for takeLastRefusal. Items that need room for their text
 * compute it in measure, and their create relies on those sizes. The add operations of
 * DialogTemplate at the end build items with fixed labels and arguments.
 */
#include "window/DialogItems.h"

#include <commctrl.h>
#include <imm.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <algorithm>

#include "core/Dialog.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "core/TranslateService.h"
#include "window/ToolTips.h"
#include "window/WindowMenu.h"

namespace Dialog {
namespace {

constexpr DWORD kEditStyle = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
constexpr DWORD kComboStyle = WS_BORDER | WS_TABSTOP | CBS_AUTOHSCROLL | CBS_DROPDOWN;
constexpr int kErrorTime = 3000;

// One per thread, so dialogs on different threads do not overwrite each other's message.
thread_local std::wstring lastRefusal;

// Measures with the font selected in dc, so the caller has to select the dialog's font first.
SIZE textExtent(HDC dc, const std::wstring& text) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
    return size;
}

}  // namespace

// ---- validation

void DialogItem::showInvalid(HWND control, const std::wstring& text, const std::wstring& detail) {
    // Stored before the check for an unattended run, since that run shows no tip and depends on
    // this text alone.
    lastRefusal = detail.empty() ? text : text + L" " + detail;
    if (unattended()) return;  // recorded by the dialog instead
    RECT r{};
    GetWindowRect(control, &r);
    // Without a detail the tip goes one pixel below the control's lower left corner.
    if (detail.empty()) Window::ToolTips::show(POINT{r.left, r.bottom + 1}, text, kErrorTime);
    else Window::ToolTips::showBelowWindow(control, text, detail);
}

// Falls back to the untranslated text when translation is off or the service does not exist.
std::wstring DialogItem::messageText(const wchar_t* text) {
    auto* translate = System::Singleton<Translate::TranslateService>::instance();
    return Translate::active && translate ? translate->message().translate(text) : text;
}

// Reading also clears the message, so an old refusal is not reported a second time.
std::wstring DialogItem::takeLastRefusal() { return std::exchange(lastRefusal, std::wstring()); }

// Accepts whole numbers from minimum to maximum, both included. Empty text or text that does not
// begin with a number is refused, and the tip names the range, for example (1 - 10).
bool DialogItem::getIntegerValue(HWND control, int& value, int minimum, int maximum) {
    std::wstring text = controlText(control);
    bool valid = false;
    if (!text.empty()) {
        wchar_t* end = nullptr;
        // wcstoll sets errno only on failure, so an older ERANGE would otherwise refuse a good
        // number.
        errno = 0;
        long long number = wcstoll(text.c_str(), &end, 10);
        // The number is read in 64 bits and compared with the int limits before the cast:
        // 3000000000 is refused here instead of turning negative.
        if (end != text.c_str() && errno != ERANGE && number >= INT_MIN && number <= INT_MAX) {
            valid = number >= minimum && number <= maximum;
            if (valid) value = int(number);  // a refused value leaves the stored one
        }
    }
    if (!valid)
        showInvalid(control, messageText(L"値が不正です"), System::formatText(L"(%d - %d)", minimum, maximum));
    return valid;
}

bool DialogItem::getRealValue(HWND control, double& value, double minimum, double maximum) {
    std::wstring text = controlText(control);
    System::trimSpace(text);
    bool valid = false;
    if (!text.empty()) {
        wchar_t* end = nullptr;
        errno = 0;
        double number = wcstod(text.c_str(), &end);
        // Read as far as it is a number: "15px" is 15, "1,2" is 1.
        if (end != text.c_str() && errno != ERANGE) {
            // Written so that a NaN, which wcstod can read from text, fails both comparisons and
            // is refused.
            valid = minimum <= number && number <= maximum;
            if (valid) value = number;
        }
    }
    if (!valid)
        showInvalid(control, messageText(L"値が不正です"),
                    System::formatText(L"(%.16lg - %.16lg)", minimum, maximum));
    return valid;
}

// Empty text passes, because it holds no forbidden character; whether a name may be empty is
// decided by checkText.
bool DialogItem::checkName(HWND control, const std::wstring& text) {
    if (text.find_first_of(L"\\/:*?\"'<>|%=,.") == std::wstring::npos) return true;
    showInvalid(control, messageText(L"使用できない文字が含まれています"), L"  \\ / :*? \"'<>|%=,.");
    return false;
}

// ---- text fields

void DialogItemText::create(HWND parent, int x, int y, int width, int height) {
    control = createControl(parent, L"Edit", kEditStyle, L"", 0, x, y, width, height);
    SetWindowTextW(control, text.c_str());  // as stored, not translated
    if (cueBanner) hint.set(control, Window::dialogText(cueBanner));
    finishControl();
}

// Writes value only on success. Blanks are not trimmed, so a field holding a single space counts
// as filled in.
bool DialogItemText::checkText(HWND control, std::wstring& value, bool required) {
    std::wstring current = controlText(control);
    if (current.empty() && required) {
        showInvalid(control, messageText(L"必須項目です"));
        return false;
    }
    value = current;
    return true;
}

bool DialogItemText::submit() { return checkText(control, text, required); }
void DialogItemText::update() { SetWindowTextW(control, text.c_str()); }

// A refused name leaves the stored text as it was.
bool DialogItemNameText::submit() {
    std::wstring value;
    // The order gives at most one message: the characters are checked only after the required
    // check has passed.
    if (!checkText(control, value, required) || !checkName(control, value)) return false;
    text = value;
    return true;
}

// ---- combo boxes

void DialogItemComboBox::create(HWND parent, int x, int y, int width, int height) {
    control = createControl(parent, L"ComboBox", kComboStyle, L"", 0, x, y, width, height);
    fillChoices();
    SetWindowTextW(control, text.c_str());
    finishControl();
}

void DialogItemComboBox::fillChoices() {
    for (auto& choice : choices) SendMessageW(control, CB_ADDSTRING, 0, LPARAM(choice.c_str()));  // untranslated
}

// Shared by the combo boxes; accepts is the step in which a derived class adds its own rule. The
// field can be typed in, so the value need not be one of the choices.
bool DialogItemComboBox::submit() {
    std::wstring value;
    if (!DialogItemText::checkText(control, value, required) || !accepts(value)) return false;
    text = value;
    return true;
}

void DialogItemComboBox::update() {
    if (choicesProvider) {
        choicesProvider(choices);
        // The old entries go first, or each update would add the list again. This also empties the
        // edit field, so the text is set afterwards.
        SendMessageW(control, CB_RESETCONTENT, 0, 0);
        fillChoices();
    }
    SetWindowTextW(control, text.c_str());
}

bool DialogItemNameComboBox::accepts(const std::wstring& value) { return checkName(control, value); }

// Takes a path of names parted by single backslashes: a\\b in source, that is two names with one
// separator, passes, while a separator at the start, at the end or doubled is refused.
bool DialogItemNameFolderComboBox::accepts(const std::wstring& value) {
    // Also guards front and back below, which need at least one character.
    if (value.empty()) return true;
    if (value.front() == L'\\' || value.back() == L'\\' || value.find(L"\\\\") != std::wstring::npos) {
        showInvalid(control, messageText(L"フォーマットが正しくありません"));
        return false;
    }
    if (value.find_first_of(L"/:*?\"'<>|%=,.") != std::wstring::npos) {
        showInvalid(control, messageText(L"使用できない文字が含まれています"), L"  / :*? \"'<>|%=,.");
        return false;
    }
    return true;
}

// ---- numbers

void DialogItemInteger::create(HWND parent, int x, int y, int width, int height) {
    // ES_NUMBER blocks the minus sign, so it is used only when neither limit is negative. submit
    // still checks the range.
    DWORD style = WS_BORDER | WS_TABSTOP | (minimum >= 0 && maximum >= 0 ? ES_NUMBER : 0);
    control = createControl(parent, L"Edit", style, L"", 0, x, y, width, height);
    // Detaches the input method, so that digits arrive directly and not through a composition.
    ImmAssociateContext(control, nullptr);
    update();
    finishControl();
}

bool DialogItemInteger::submit() { return getIntegerValue(control, value, minimum, maximum); }
void DialogItemInteger::update() { SetWindowTextW(control, std::to_wstring(value).c_str()); }

void DialogItemNumber::create(HWND parent, int x, int y, int width, int height) {
    control = createControl(parent, L"Edit", WS_BORDER | WS_TABSTOP, L"", 0, x, y, width, height);
    ImmAssociateContext(control, nullptr);
    update();
    finishControl();
}

// value points at the owner's variable, which is written on a successful submit and must therefore
// outlive the item.
bool DialogItemNumber::submit() { return getRealValue(control, *value, minimum, maximum); }
void DialogItemNumber::update() { SetWindowTextW(control, System::formatDouble(*value).c_str()); }

// ---- drop-down list

void DialogItemListBox::create(HWND parent, int x, int y, int width, int height) {
    // The list part opens below the field: the control's own height includes it.
    control = createControl(parent, L"ComboBox", WS_BORDER | WS_TABSTOP | CBS_DROPDOWNLIST, L"", 0, x, y, width,
                            height * 10);
    // The entries are shown translated but keep the order of choices, as the list is not sorted;
    // so an index in the control is also an index in choices.
    for (auto& choice : choices) SendMessageW(control, CB_ADDSTRING, 0, LPARAM(Window::dialogText(choice).c_str()));
    SendMessageW(control, CB_SETCURSEL, WPARAM(selected), 0);
    finishControl();
}

bool DialogItemListBox::submit() {
    LRESULT index = SendMessageW(control, CB_GETCURSEL, 0, 0);
    // With nothing selected the stored index stays as it was.
    if (index != CB_ERR) selected = int(index);
    return true;
}

// Compares with the untranslated choices and takes the first match; without a match the selection
// is kept. It changes only the stored index, so it takes effect on screen when create runs
// afterwards.
void DialogItemListBox::selectText(const std::wstring& text) {
    for (size_t i = 0; i < choices.size(); ++i)
        if (choices[i] == text) {
            selected = int(i);
            return;
        }
}

// ---- static text

void DialogItemStatic::measure(HDC dc) {
    // Measures the translated text, since that is what the window will show and its length can
    // differ from the source text.
    SIZE size = textExtent(dc, Window::dialogText(text));
    width = size.cx;
    height = size.cy + (style & WS_BORDER ? 8 : 0);
    if (icon) {
        // Room for the icon and a gap of 8: a text 200 wide and 16 high with an icon of 32 needs
        // 240 by 32. create shifts the text by the same amount.
        width += iconSize + 8;
        height = std::max(height, iconSize);
    }
}

void DialogItemStatic::create(HWND parent, int x, int y, int width, int height) {
    if (icon) {
        iconControl = createControl(parent, L"Static", SS_ICON | SS_REALSIZECONTROL, L"", 0, x, y, iconSize, iconSize);
        SendMessageW(iconControl, STM_SETIMAGE, IMAGE_ICON, LPARAM(icon));
        x += iconSize + 8;
        height = std::max(height, iconSize);
    }
    // SS_CENTERIMAGE centres the text vertically, which keeps it level with a taller icon.
    control = createControl(parent, L"Static", style | SS_CENTERIMAGE, text, 0, x, y, this->width, height);
    if (bold) SendMessageW(control, WM_SETFONT, WPARAM(dialogFont(true)), FALSE);
}

// ---- confirm and cancel

void DialogItemConfirmButton::measure(HDC dc) {
    SIZE cancel = textExtent(dc, Window::dialogText(cancelText));
    SIZE confirm = textExtent(dc, Window::dialogText(confirmText));
    // Each button gets 32 more than its text, and a gap as wide as the decline button lies between
    // them. With texts of 60 and 40, cancelWidth is 72 and width 60 + 144 + 32 = 236: the confirm
    // button takes 92, the gap 72 and the decline button 72.
    cancelWidth = cancel.cx + 32;
    width = confirm.cx + 2 * cancelWidth + 32;
    height = confirm.cy + 16;
}

// The decline button is the default and takes the first focus: Enter never confirms, not even
// while the confirm button has the focus (it declines then); a click or Space confirms.
void DialogItemConfirmButton::create(HWND parent, int x, int y, int, int height) {
    // Uses the members set by measure, which has to run first; the width passed in is ignored.
    control = createControl(parent, L"Button", BS_VCENTER | WS_TABSTOP, confirmText, 6, x, y,
                            width - 2 * cancelWidth, height);
    HWND cancel = createControl(parent, L"Button", BS_VCENTER | BS_DEFPUSHBUTTON | WS_TABSTOP, cancelText, IDCANCEL,
                                x + width - cancelWidth, y, cancelWidth, height);
    SendMessageW(control, WM_SETFONT, WPARAM(dialogFont(true)), FALSE);
    SendMessageW(cancel, WM_SETFONT, WPARAM(dialogFont(true)), FALSE);
    SendMessageW(parent, DM_SETDEFID, IDCANCEL, 0);
    PostMessageW(parent, WM_NEXTDLGCTL, WPARAM(cancel), TRUE);  // after the dialog's own first focus
    subclass.registerProc(control, [](Window::Subclass&, HWND window, UINT message, WPARAM w, LPARAM l) -> LRESULT {
        // Only for WM_GETDLGCODE is l a message pointer, and it may be null; the pointer is
        // therefore read only after both tests.
        auto* key = reinterpret_cast<const MSG*>(l);
        // Claims Enter for this button, so that the dialog does not handle the key itself and the
        // branch below receives it.
        if (message == WM_GETDLGCODE && key && key->message == WM_KEYDOWN && key->wParam == VK_RETURN)
            return DefSubclassProc(window, message, w, l) | DLGC_WANTMESSAGE;
        if (message == WM_KEYDOWN && w == VK_RETURN) {
            PostMessageW(GetParent(window), WM_COMMAND, IDCANCEL, 0);
            return 0;
        }
        // Swallows the character that belongs to the same key press.
        if (message == WM_CHAR && w == L'\r') return 0;
        return DefSubclassProc(window, message, w, l);
    });
}

// ---- read-only text

void DialogItemStaticText::create(HWND parent, int x, int y, int width, int height) {
    constexpr DWORD style =
        WS_BORDER | WS_TABSTOP | ES_READONLY | ES_AUTOHSCROLL | ES_AUTOVSCROLL | ES_MULTILINE;
    control = createControl(parent, L"Edit", style, L"", 0, x, y, width, height);
    SetWindowTextW(control, text.c_str());
    if (!enabled) EnableWindow(control, FALSE);
    subclass.registerProc(control, [](Window::Subclass&, HWND window, UINT message, WPARAM w, LPARAM l) -> LRESULT {
        // Puts the caret at the start with nothing selected.
        if (message == WM_SETFOCUS) SendMessageW(window, EM_SETSEL, 0, 0);
        if (message == WM_MOUSEWHEEL) {
            // Dividing by -120 turns the wheel's direction into lines: a delta of 120 gives -1,
            // one line up, and -240 gives 2 lines down.
            SendMessageW(window, EM_LINESCROLL, 0, GET_WHEEL_DELTA_WPARAM(w) / -120);
            return 0;
        }
        return DefSubclassProc(window, message, w, l);
    });
}

// ---- add operations

DialogItemText* DialogTemplate::addNameText(const std::wstring& text, bool required) {
    return add<DialogItemText>(L"名前", text, required);
}

DialogItemNameText* DialogTemplate::addItemNameText(const wchar_t* label, const std::wstring& text) {
    // An item name is required, where addNameText leaves that to its caller.
    return add<DialogItemNameText>(label, text, true);
}

DialogItemNameComboBox* DialogTemplate::addItemNameComboBox(const std::wstring& text) {
    return add<DialogItemNameComboBox>(L"ラベル", text);
}

DialogItemInteger* DialogTemplate::addItemInteger(const wchar_t* label, int value, int minimum, int maximum) {
    return add<DialogItemInteger>(label, value, minimum, maximum);
}

DialogItemNumber* DialogTemplate::addNumber(const wchar_t* label, double minimum, double maximum, double* value) {
    return add<DialogItemNumber>(label, minimum, maximum, value);
}

DialogItemListBox* DialogTemplate::addListBox(const wchar_t* label, int selected) {
    return add<DialogItemListBox>(label, selected);
}

DialogItemMargin* DialogTemplate::addMargin(int height) { return add<DialogItemMargin>(height); }

DialogItemStatic* DialogTemplate::addStatic(const std::wstring& text) {
    auto* settings = System::Singleton<Setting::SettingService>::instance();
    // The icon size follows the screen scale: 32 at a scale of 1.5 becomes 48. Without a setting
    // service the scale counts as 1.
    return add<DialogItemStatic>(text, int(32 * (settings ? settings->dpiScale() : 1.0f)));
}

DialogItemConfirmButton* DialogTemplate::addConfirmButton(const wchar_t* confirm, const wchar_t* cancel) {
    return add<DialogItemConfirmButton>(confirm, cancel);
}

}  // namespace Dialog
