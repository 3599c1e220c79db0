/*
 * Builds the native controls of the settings rows and moves values between them and the items'
 * fields. The create methods make the controls and fill them from the fields. The submit methods
 * read them back and store a value only after it has passed its checks, so a refused entry leaves
 * the item as it was. The key-code item works differently: its window procedure stores a captured
 * key at once, which leaves its submit nothing to check. The add functions at the end append such
 * items to a dialog template.
 */
#include "ui/tools/dialogs/SettingItems.h"

#include <commctrl.h>
#include <imm.h>

#include <algorithm>
#include <cwctype>
#include <regex>

#include "core/Singleton.h"
#include "core/Text.h"
#include "media/RGB8.h"
#include "window/Shortcut.h"
#include "window/WindowMenu.h"

namespace Dialog {
namespace {

constexpr DWORD kNumberStyle = WS_BORDER | WS_TABSTOP | ES_NUMBER;

// wcstoll saturates on overflow, so even a number too long for 64 bits reaches the range test and
// fails there, as "3000000000" does. value is written only on success.
bool parseDecimal(HWND control, int32_t& value) {
    std::wstring text = DialogItem::controlText(control);
    if (text.empty()) return false;
    wchar_t* end = nullptr;
    long long number = wcstoll(text.c_str(), &end, 10);
    if (end == text.c_str() || number < INT32_MIN || number > INT32_MAX) return false;
    value = int32_t(number);
    return true;
}

// One field of an image size: empty is 0 when not required, else a number within the range.
bool submitSize(HWND control, int32_t& value, bool required, int32_t minimum, int32_t maximum) {
    // An optional empty field has to leave before the range check: its 0 means "not given" and may
    // lie below the minimum, which is 32 by default.
    if (!required && DialogItem::controlText(control).empty()) {
        value = 0;
        return true;
    }
    int number = 0;
    if (!DialogItem::getIntegerValue(control, number, minimum, maximum)) return false;
    value = number;
    return true;
}

}  // namespace

// ---- image size

void DialogItemImageSize::create(HWND parent, int x, int y, int width, int height) {
    // Two equal fields with a gap of 4: a width of 204 gives fields of 100, the second starting at
    // x + 104. The max keeps a very narrow row from producing a negative width.
    int field = std::max((width - 4) / 2, 0);
    control = createControl(parent, L"Edit", kNumberStyle, L"", 0, x, y, field, height);
    heightControl = createControl(parent, L"Edit", kNumberStyle, L"", 0, x + field + 4, y, field, height);
    for (auto [edit, value] : {std::pair{control, widthValue}, std::pair{heightControl, heightValue}}) {
        ImmAssociateContext(edit, nullptr);
        // An optional size of 0 stays blank so that its cue text can show; submit turns the blank
        // back into 0.
        if (required || value != 0) SetWindowTextW(edit, std::to_wstring(value).c_str());
        if (!enabled) EnableWindow(edit, FALSE);
    }
    if (!required) setCueTexts(widthCue, heightCue);
    finishControl();
}

// May be called before create: the texts are then only kept, and create applies them once the
// controls exist, for an optional size.
void DialogItemImageSize::setCueTexts(const std::wstring& width, const std::wstring& height) {
    widthCue = width, heightCue = height;
    if (!control) return;
    widthHint_.set(control, widthCue);
    heightHint_.set(heightControl, heightCue);
}

// Works on copies, so a bad height or too large a product cannot leave a new width stored beside
// the old height.
bool DialogItemImageSize::submit() {
    int32_t w = widthValue, h = heightValue;
    if (!submitSize(control, w, required, minimum, maximum)) return false;
    if (!submitSize(heightControl, h, required, minimum, maximum)) return false;
    // The product is taken in 64 bits because maximum can be raised: 65536 x 65536 does not fit in
    // 32. An optional field left empty counts as 0 and lets the product pass.
    if (maximumPixels > 0 && int64_t(w) * h > maximumPixels) {
        showInvalid(control, messageText(L"値が不正です") + L" (width x height <= " + std::to_wstring(maximumPixels) + L")");
        return false;
    }
    widthValue = w, heightValue = h;
    return true;
}

bool DialogItemImageSize::readCurrent(int32_t& width, int32_t& height) const {
    int32_t w = 0, h = 0;
    if (!parseDecimal(control, w) || !parseDecimal(heightControl, h)) return false;
    width = w, height = h;
    return true;
}

// ---- colour

bool DialogItemColor::parse(const std::wstring& text, System::RGBA& color) {
    if (text.empty()) {
        color = {0, 0, 0, 0};
        return true;
    }
    // Tested before the conversion, so RGB8::parse receives exactly six hexadecimal digits; "fff"
    // and "#ffffff" are refused.
    if (text.size() != 6 || !std::all_of(text.begin(), text.end(), [](wchar_t c) { return std::iswxdigit(c); }))
        return false;
    color = Media::RGB8::parse(text);
    return true;
}

std::wstring DialogItemColor::format(const System::RGBA& color) {
    // Only whether alpha is above 0 matters here. The six digits do not carry its amount, and an
    // alpha of 0 becomes the empty text that parse reads as transparent.
    if (!(color.a > 0)) return {};
    Media::RGB8 bytes = Media::RGB8::fromFloat(color.r, color.g, color.b);
    return System::formatText(L"%02x%02x%02x", bytes.r, bytes.g, bytes.b);
}

void DialogItemColor::create(HWND parent, int x, int y, int width, int height) {
    // The swatch is a square as high as the row: width 200 and height 24 leave 172 for the edit
    // field, then the gap of 4 and the swatch at x + 176.
    control = createControl(parent, L"Edit", WS_BORDER | WS_TABSTOP, L"", 0, x, y, std::max(width - height - 4, 0),
                            height);
    ImmAssociateContext(control, nullptr);
    SetWindowTextW(control, format(color).c_str());
    if (cueText) hint_.set(control, messageText(cueText));
    // SS_OWNERDRAW sends WM_DRAWITEM to the parent window, so the colour is painted by the handler
    // of that message and not by this class.
    swatch = createControl(parent, L"Static", SS_OWNERDRAW | WS_BORDER, L"", 0, x + width - height, y, height, height);
    finishControl();
}

bool DialogItemColor::submit() {
    System::RGBA parsed{};
    if (!parse(controlText(control), parsed)) {
        showInvalid(control, messageText(L"値が不正です"));
        return false;
    }
    color = parsed;
    return true;
}

// ---- check box and separator

void DialogItemCheckBox::create(HWND parent, int x, int y, int width, int height) {
    control = createControl(parent, L"Button", BS_AUTOCHECKBOX | WS_TABSTOP, text, 0, x, y, width, height);
    SendMessageW(control, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    finishControl();
}

bool DialogItemCheckBox::submit() {
    checked = SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
    return true;
}

void DialogItemSeparator::create(HWND parent, int x, int y, int width, int height) {
    control = createControl(parent, L"Static", SS_ETCHEDHORZ, L"", 0, x, y + (height - 2) / 2, width, 2);
}

// ---- move-frame text

bool DialogItemMoveFrameText::isValid(const std::wstring& text) {
    // Digits, then optionally either more digits after a point or an f: "30", "0.5" and "5f"
    // match, while ".5", "5." and "0.5f" do not.
    static const std::wregex form(L"^[0-9]+([.]?[0-9]+|f)?$");
    return std::regex_match(text, form);
}

bool DialogItemMoveFrameText::submit() {
    std::wstring value;
    if (!checkText(control, value, true)) return false;
    if (!isValid(value)) {
        showInvalid(control, messageText(L"値が不正です"));
        return false;
    }
    text = value;
    return true;
}

// ---- file

void DialogItemFile::measure(HDC dc) {
    SIZE size{};
    std::wstring shown = Window::dialogText(buttonText);
    GetTextExtentPoint32W(dc, shown.c_str(), int(shown.size()), &size);
    // create divides the row by this width, so measure has to run first; until then it is 0 and
    // the button would have no width.
    buttonWidth = size.cx + 32;
}

void DialogItemFile::create(HWND parent, int x, int y, int width, int height) {
    control = createControl(parent, L"Edit", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, L"", 0, x, y,
                            std::max(width - buttonWidth, 0), height);
    SetWindowTextW(control, text.c_str());
    button = createControl(parent, L"Button", WS_TABSTOP | BS_VCENTER, buttonText, commandId, x + width - buttonWidth, y,
                           buttonWidth, height);
    if (!enabled) EnableWindow(button, FALSE);
    finishControl();
}

// ---- key code

int32_t DialogItemKeyCode::codeOfKey(UINT key) {
    // The key keeps to the low 12 bits and its name is looked up with the same mask, so the
    // modifiers held down do not decide whether a key is accepted.
    int32_t code = int32_t(key & 0xfff);
    // GetKeyState is negative while a key is down and reflects the messages already taken from the
    // queue, so this function belongs in a key message handler.
    if (GetKeyState(VK_CONTROL) < 0) code |= Window::Shortcut::kCtrl;
    if (GetKeyState(VK_SHIFT) < 0) code |= Window::Shortcut::kShift;
    if (GetKeyState(VK_MENU) < 0) code |= Window::Shortcut::kAlt;
    auto* shortcut = System::Singleton<Window::Shortcut>::instance();
    return shortcut && !shortcut->getCodeName(code & 0xfff).empty() ? code : 0;
}

void DialogItemKeyCode::update() {
    auto* shortcut = System::Singleton<Window::Shortcut>::instance();
    SetWindowTextW(control, shortcut && code ? shortcut->getCodeName(code).c_str() : L"");
}

void DialogItemKeyCode::create(HWND parent, int x, int y, int width, int height) {
    control = createControl(parent, L"Edit", WS_BORDER | WS_TABSTOP, L"", 0, x, y, width, height);
    ImmAssociateContext(control, nullptr);
    hint_.set(control, messageText(L"キーを入力してください"));
    update();
    if (!enabled) EnableWindow(control, FALSE);
    // The lambda holds this, so the item must stay alive at its address while the control is
    // subclassed.
    subclass.registerProc(control, [this](Window::Subclass&, HWND window, UINT message, WPARAM w, LPARAM l) -> LRESULT {
        switch (message) {
        // The field is emptied while it waits for a key, but code is untouched, so leaving without
        // a key press brings the old name back.
        case WM_SETFOCUS: SetWindowTextW(window, L""); break;
        case WM_KILLFOCUS: update(); break;
        // Without this answer the dialog manager would use Tab, Enter, Escape and the arrows
        // itself before they arrive as WM_KEYDOWN.
        case WM_GETDLGCODE: return DLGC_WANTALLKEYS | DLGC_WANTCHARS | DLGC_WANTTAB | DLGC_WANTARROWS;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            // A modifier alone is no shortcut; codeOfKey picks it up when the main key follows.
            if (w == VK_SHIFT || w == VK_CONTROL || w == VK_MENU) return 0;
            code = codeOfKey(UINT(w));
            update();
            return 0;
        // Dropped so that the edit control cannot type the pressed key into the name just shown or
        // open its own context menu.
        case WM_KEYUP:
        case WM_SYSKEYUP:
        case WM_CHAR:
        case WM_SYSCHAR:
        case WM_DEADCHAR:
        case WM_SYSDEADCHAR:
        case WM_CONTEXTMENU: return 0;
        }
        return DefSubclassProc(window, message, w, l);
    });
}

// ---- add operations of the template

DialogItemImageSize* DialogTemplate::addImageSize(const wchar_t* label, int32_t width, int32_t height) {
    return add<DialogItemImageSize>(label, width, height);
}

DialogItemSeparator* DialogTemplate::addSeparator() { return add<DialogItemSeparator>(); }

DialogItemMoveFrameText* DialogTemplate::addMoveFrameText(const wchar_t* label, const std::wstring& text) {
    return add<DialogItemMoveFrameText>(label, text);
}

DialogItemText* DialogTemplate::addText(const wchar_t* label, const std::wstring& text) {
    return add<DialogItemText>(label, text, false);
}

}  // namespace Dialog
