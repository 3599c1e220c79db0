/*
 * Runs a modal dialog from an in-memory template and lays out its rows, message and buttons once
 * the window exists. create starts the dialog with its own address as the parameter; dialogProc
 * stores that address on WM_INITDIALOG and passes messages on to handle, which lays out, submits,
 * cancels or runs a button's action. An exception in there is parked in failure_, the dialog ends,
 * and create rethrows it. An unattended run uses the same procedure and layout on a hidden window,
 * fills the input controls from a scripted answer and submits the items directly.
 */
#include "window/DialogTemplate.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>

#include "core/Dialog.h"
#include "core/Exception.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "media/ResourceService.h"
#include "core/UserInterface.h"
#include "window/DialogItems.h"
#include "window/ToolTips.h"
#include "window/WindowMenu.h"

namespace Dialog {
namespace {

// Holds no WS_VISIBLE: a modal dialog is shown anyway, while the modeless one of runUnattended
// stays hidden. layout computes the frame size from this same style.
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
// Differs from IDOK, which the dialog manager sends for Enter when no push button is the default,
// so handle can treat a press of the OK button and a plain Enter differently.
constexpr int kOkId = 6;
constexpr int kFirstButtonId = 10000;

bool enterSubmits() {
    auto* settings = System::Singleton<Setting::SettingService>::instance();
    return settings && settings->projectDefaults().enableEnterSubmit != 0;
}

SIZE textExtent(HDC dc, const std::wstring& text) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
    return size;
}

// The DLGTEMPLATE of a dialog without controls: style, no menu, default class, the caption.
void appendCaption(std::vector<WORD>& data, const std::wstring& caption) {
    wchar_t shown[64] = {};
    lstrcpynW(shown, caption.c_str(), 64);  // at most 63 characters
    for (const wchar_t* c = shown; *c; ++c) data.push_back(WORD(*c));
    data.push_back(0);
}

}  // namespace

// The fonts are shared between controls, so a caller must not delete the handle. Without a
// ResourceService the stock GUI font serves, with a bold copy made once; normal has to be
// initialised before boldFont, whose initialiser reads it.
HFONT dialogFont(bool bold) {
    if (auto* resources = System::Singleton<Resource::ResourceService>::instance())
        return bold ? resources->gdiFontList.bold : resources->gdiFontList.normal;
    static HFONT normal = HFONT(GetStockObject(DEFAULT_GUI_FONT));
    static HFONT boldFont = [] {
        LOGFONTW font{};
        GetObjectW(normal, sizeof font, &font);
        font.lfWeight = FW_BOLD;
        return CreateFontIndirectW(&font);
    }();
    return bold ? boldFont : normal;
}

bool DialogItemInput::accepts() const {
    wchar_t name[32] = {};
    GetClassNameW(control, name, 32);
    LONG style = GetWindowLongW(control, GWL_STYLE);
    if (lstrcmpiW(name, L"Edit") == 0) return !(style & ES_READONLY);
    return lstrcmpiW(name, L"ComboBox") == 0 || isCheckBox();
}

// Meaningful for combo boxes only, so the caller checks the class first: the low bits of an auto
// check box's style are 3 as well.
bool DialogItemInput::isList() const { return (GetWindowLongW(control, GWL_STYLE) & 3) == CBS_DROPDOWNLIST; }

bool DialogItemInput::isCheckBox() const {
    wchar_t name[32] = {};
    GetClassNameW(control, name, 32);
    return lstrcmpiW(name, L"Button") == 0 && (GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK) == BS_AUTOCHECKBOX;
}

// A check box reads and takes "1" (ticked) or "0".
std::wstring DialogItemInput::text() const {
    if (isCheckBox()) return SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED ? L"1" : L"0";
    return DialogItem::controlText(control);
}

void DialogItemInput::setText(const std::wstring& text) const {
    if (isCheckBox()) {
        SendMessageW(control, BM_SETCHECK, text == L"1" ? BST_CHECKED : BST_UNCHECKED, 0);
        return;
    }
    wchar_t name[32] = {};
    GetClassNameW(control, name, 32);
    if (lstrcmpiW(name, L"ComboBox") == 0 && isList()) {
        LRESULT index = SendMessageW(control, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(text.c_str()));
        if (index != CB_ERR) SendMessageW(control, CB_SETCURSEL, WPARAM(index), 0);
        return;
    }
    SetWindowTextW(control, text.c_str());
}

// ---- items

DialogItem::~DialogItem() {
    // The registered procedure captures this, so it must be gone before the item is. An exception
    // leaving a destructor would end the program, hence the empty handler.
    try {
        subclass.removeProc();
    } catch (...) {
    }
}

// The base versions throw, so an item class has to override whatever is called on it.
// DialogItemListBox and DialogItemConfirmButton, for example, do not override update.
void DialogItem::create(HWND, int, int, int, int) {
    throw System::makeException("Dialog::DialogItem::create", "not implement.");
}
bool DialogItem::submit() { throw System::makeException("Dialog::DialogItem::submit", "not implement."); }
void DialogItem::update() { throw System::makeException("Dialog::DialogItem::update", "not implement."); }

HWND DialogItem::createControl(HWND parent, const wchar_t* className, DWORD style, const std::wstring& text, int id,
                               int x, int y, int width, int height) {
    HWND control = CreateWindowExW(0, className, Window::dialogText(text).c_str(), style | WS_CHILD | WS_VISIBLE, x, y,
                                   width, height, parent, reinterpret_cast<HMENU>(INT_PTR(id)),
                                   GetModuleHandleW(nullptr), nullptr);
    if (!control) throw System::makeLastErrorException("CreateWindowExW", "Dialog::DialogItem::createControl");
    SendMessageW(control, WM_SETFONT, WPARAM(dialogFont(false)), FALSE);
    return control;
}

void DialogItem::finishControl() {
    if (!enabled) EnableWindow(control, FALSE);
    if (messageHook)
        subclass.registerProc(control, [this](Window::Subclass&, HWND window, UINT message, WPARAM w, LPARAM l) {
            // A true from the hook swallows the message with result 0; otherwise it goes on to the
            // control's own procedure.
            return messageHook(window, message, w, l) ? LRESULT(0) : DefSubclassProc(window, message, w, l);
        });
}

std::wstring DialogItem::controlText(HWND control) {
    int length = GetWindowTextLengthW(control);
    std::wstring text(size_t(length) + 1, L'\0');
    text.resize(size_t(GetWindowTextW(control, text.data(), length + 1)));
    return text;
}

// ---- template

DialogTemplate::~DialogTemplate() {
    // The actions go first, as they can hold pointers to items. The loop then destroys the items
    // in row order, which the vector's own destructor does not promise.
    buttons.clear();
    for (auto& item : items) item.reset();
}

// The id comes from the size before the insertion: 10000 for the first button, 10001 for the
// second. handle turns it back into an index, so entries must keep their places. The returned
// reference lasts until the next addButton, which may move the vector's storage.
DialogTemplate::Button& DialogTemplate::addButton(const wchar_t* text, std::function<void()> action, int width) {
    buttons.push_back({text, std::move(action), width, kFirstButtonId + int(buttons.size())});
    return buttons.back();
}

std::vector<WORD> DialogTemplate::buildTemplate() const {
    DLGTEMPLATE head{kDialogStyle, 0, 0, 0, 0, 0, 0};
    std::vector<WORD> data(sizeof head / sizeof(WORD));
    std::memcpy(data.data(), &head, sizeof head);
    data.push_back(0);  // no menu
    data.push_back(0);  // default class
    appendCaption(data, Window::dialogText(caption ? caption : L""));
    return data;
}

bool DialogTemplate::create(int minimumWidth, HWND parent) {
    if (Window::ToolTips::shown()) Window::ToolTips::hide();
    width = minimumWidth;
    height = 0;
    if (!parent) parent = System::UserInterface::mainWindow();
    std::vector<WORD> data = buildTemplate();
    if (unattended()) return runUnattended(parent, data);
    INT_PTR result;
    {
        auto lock = System::UserInterface::modalLock();
        // dialogProc ignores every message while failure_ is set, so one left from an earlier run
        // must be cleared before the dialog starts.
        failure_ = nullptr;
        result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(data.data()),
                                         parent, dialogProc, LPARAM(this));
        if (result == -1) throw System::makeLastErrorException("DialogBoxIndirectParam", "Dialog::DialogTemplate::create");
    }
    // The lock has been released here, so a rethrown exception reaches the caller without it. The
    // dialog's own failure goes before one from a subclass procedure.
    window = nullptr;
    if (auto failure = std::exchange(failure_, nullptr)) std::rethrow_exception(failure);
    if (auto failure = Window::Subclass::takeFailure()) std::rethrow_exception(failure);
    return result == 1;
}

// The dialog exists unshown: the scripted texts go into the text controls in row order ("*"
// keeps a value; an empty answer cancels), then the items confirm it as OK would. A refusal
// is recorded with the item's message.
bool DialogTemplate::runUnattended(HWND parent, const std::vector<WORD>& data) {
    failure_ = nullptr;
    HWND dialog = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(data.data()),
                                             parent, dialogProc, LPARAM(this));
    if (!dialog) throw System::makeLastErrorException("CreateDialogIndirectParam", "Dialog::DialogTemplate::create");
    struct Closer {
        HWND dialog;
        DialogTemplate* self;
        // Runs on each way out, exceptions included. EndDialog does not destroy a modeless dialog,
        // so DestroyWindow is needed even after a failed layout.
        ~Closer() {
            DestroyWindow(dialog);
            self->window = nullptr;
        }
    } closer{dialog, this};
    auto rethrowPending = [this] {
        if (auto failure = std::exchange(failure_, nullptr)) std::rethrow_exception(failure);
        if (auto failure = Window::Subclass::takeFailure()) std::rethrow_exception(failure);
    };
    rethrowPending();  // a failing layout
    std::vector<DialogItemInput> inputs = inputControls();
    std::wstring shown;
    for (size_t i = 0; i < inputs.size(); ++i) shown += (i ? L"\t" : L"") + inputs[i].text();
    std::wstring answer;
    scriptedText(Window::dialogText(caption ? caption : L"").c_str(), shown, answer);
    if (answer.empty()) return false;
    size_t start = 0;
    for (auto& input : inputs) {
        // A used-up answer leaves the remaining controls as they are, but a trailing tab still
        // yields an empty field. For an x and a tab, start becomes 2 after the first control,
        // equal to the size, so the second control is emptied; then start is 3 and the loop ends.
        if (start > answer.size()) break;
        size_t tab = answer.find(L'\t', start);
        std::wstring field = answer.substr(start, tab == std::wstring::npos ? std::wstring::npos : tab - start);
        if (field != L"*") input.setText(field);
        start = tab == std::wstring::npos ? answer.size() + 1 : tab + 1;
    }
    DialogItem::takeLastRefusal();
    bool confirmed = submitItems();
    if (!confirmed) record(L"refused", DialogItem::takeLastRefusal());
    return confirmed;
}

std::vector<DialogItemInput> DialogTemplate::inputControls() const {
    std::vector<DialogItemInput> inputs;
    std::vector<HWND> controls;
    for (auto& item : items) item->appendControls(controls);
    for (HWND control : controls)
        if (DialogItemInput input{control}; input.accepts()) inputs.push_back(input);
    return inputs;
}

bool DialogTemplate::submitItems() {
    // Stops at the first refusal. The items before it have already run their submit and nothing
    // here reverts them; the next attempt starts again from the first row.
    for (auto& item : items)
        if (!item->submit()) return false;
    return true;
}

INT_PTR CALLBACK DialogTemplate::dialogProc(HWND window, UINT message, WPARAM w, LPARAM l) {
    auto* self = reinterpret_cast<DialogTemplate*>(GetWindowLongPtrW(window, DWLP_USER));
    if (message == WM_INITDIALOG) {
        self = reinterpret_cast<DialogTemplate*>(l);
        SetWindowLongPtrW(window, DWLP_USER, LONG_PTR(self));
        self->window = window;
    }
    if (!self) return 0;
    // After a failure nothing more runs on a half-built dialog, and the first exception is not
    // overwritten by a later one.
    if (self->failure_) return 0;
    try {
        return self->handle(window, message, w, l);
    } catch (...) {
        // Never unwinds through the system's dialog code: the dialog ends and create rethrows.
        self->failure_ = std::current_exception();
        EndDialog(window, 0);
        return 0;
    }
}

INT_PTR DialogTemplate::handle(HWND window, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
    case WM_INITDIALOG:
        layout(window);
        return TRUE;
    case WM_COMMAND: {
        int id = LOWORD(w);
        // A confirm button pressed by Enter declines: only a click or Space confirms it.
        if (id == kOkId && buttonMode == 3 && GetKeyState(VK_RETURN) < 0) id = IDCANCEL;
        bool submit = (id == IDOK && !ignoreEnter) || id == kOkId;
        // EndDialog takes effect after this procedure returns, so procMessage still sees the
        // message with the window alive. It gets w unchanged, with the button's id even where id
        // became IDCANCEL above.
        if (id == IDCANCEL) EndDialog(window, 0);
        if (id >= kFirstButtonId && size_t(id - kFirstButtonId) < buttons.size()) {
            buttons[size_t(id - kFirstButtonId)].action();
            return 0;
        }
        if (submit && submitItems()) EndDialog(window, 1);
        return procMessage(window, message, w, l);
    }
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<const NMHDR*>(l);
        for (auto& item : items)
            if (item->control && item->control == header->hwndFrom) return item->notify(*header) ? 1 : 0;
        return procMessage(window, message, w, l);
    }
    default: return procMessage(window, message, w, l) ? 1 : 0;
    }
}

void DialogTemplate::layout(HWND window) {
    SendMessageW(window, WM_SETFONT, WPARAM(dialogFont(false)), FALSE);
    HDC dc = GetDC(window);
    HGDIOBJ oldFont = SelectObject(dc, dialogFont(false));
    SIZE sample = textExtent(dc, L"!#@/");
    int h = sample.cy ? sample.cy + 4 : 0;
    if (items.size() >= 2) showOk = true;
    // Starts at 18, the 12 above the first row plus 6 before the bottom line, so it ends at the
    // value bottom gets later. One row of 20 gives 18 + 26 = 44 here and 12 + 26 + 6 = 44 there;
    // with the bottom line the dialog needs 44 + 12 + 20 = 76.
    int y = 18, widestArea = 300, widestLabel = 0;
    bool anyLabel = false;
    for (auto& item : items) {
        item->measure(dc);
        widestArea = std::max(widestArea, item->width);
        // A height set beforehand, by the item or its measure, is kept and brings the OK button; 0
        // stands for a standard row.
        if (item->height != 0) showOk = true;
        else item->height = h;
        y += item->height + 6;
        if (item->label && *item->label) {
            anyLabel = true;
            widestLabel = std::max<int>(widestLabel, textExtent(dc, Window::dialogText(item->label)).cx);
        }
    }
    SIZE messageSize{};
    std::wstring shownMessage = message ? Window::dialogText(message) : std::wstring();
    if (message) messageSize = textExtent(dc, shownMessage);
    SelectObject(dc, oldFont);
    ReleaseDC(window, dc);

    int labelColumn = anyLabel ? widestLabel + 8 : 0;
    int requiredWidth = widestArea + 24 + labelColumn;
    // A non-zero buttonMode overrides the choice made from the rows: 1 shows the OK button, other
    // values hide it.
    if (buttonMode != 0) showOk = buttonMode == 1;
    int requiredHeight = showOk || !buttons.empty() || message ? y + 12 + h : y;
    if (showOk || buttonMode == 3) {
        centre = true;
        // Outside this branch ignoreEnter is left alone, so Enter can submit a dialog without an
        // OK button whatever the setting says.
        if (buttonMode == 3 || !enterSubmits()) ignoreEnter = true;
    }
    width = std::max(requiredWidth, width);
    height = std::max(requiredHeight, height);

    RECT frame{0, 0, width, height};
    AdjustWindowRect(&frame, kDialogStyle, FALSE);
    int frameWidth = frame.right - frame.left, frameHeight = frame.bottom - frame.top;
    RECT owner{};
    HWND ownerWindow = GetWindow(window, GW_OWNER);
    if (!ownerWindow || !GetWindowRect(ownerWindow, &owner)) {
        owner = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    }
    POINT at;
    if (centre) {
        at = {owner.left + (owner.right - owner.left - frameWidth) / 2,
              owner.top + (owner.bottom - owner.top - frameHeight) / 2};
    } else {
        if (Window::PopupMenu::isActive) at = Window::PopupMenu::popupPosition;
        else GetCursorPos(&at);
        at.x = std::min<LONG>(at.x, owner.right - frameWidth);
        at.y = std::min<LONG>(at.y, owner.bottom - frameHeight);
    }
    SetWindowPos(window, nullptr, at.x, at.y, frameWidth, frameHeight, SWP_NOZORDER | SWP_NOACTIVATE);

    y = 12;
    for (auto& item : items) {
        int offset = 0;
        // An unlabelled row starts at the left margin and uses the label column too. The blank
        // label of DialogItemStatic counts as a label, so its area lines up with the labelled
        // rows.
        if (item->label && *item->label) {
            DialogItem::createControl(window, L"Static", SS_CENTERIMAGE, item->label, 0, 12, y, labelColumn, h);
            offset = labelColumn;
        }
        item->create(window, 12 + offset, y, std::max(width - offset - 24, 0), item->height);
        y += item->height + 6;
    }
    int bottom = y + 6;
    int nextX = 12;
    if (message) {
        DialogItem::createControl(window, L"Static", 0, *message ? message : L"", 0, 12, bottom, messageSize.cx, h);
        nextX = messageSize.cx + 24;
    }
    for (auto& button : buttons) {
        // A button without text gets no control but keeps its index, so the ids of the others
        // still match.
        if (!button.text) continue;
        int buttonWidth = button.width ? button.width : 4 * h;
        int x = std::min(nextX, width - buttonWidth - 12);
        DialogItem::createControl(window, L"Button", WS_TABSTOP | BS_VCENTER, button.text, button.id, x, bottom,
                                  buttonWidth, h);
        nextX += buttonWidth + 12;
    }
    if (showOk)
        DialogItem::createControl(window, L"Button", WS_TABSTOP | BS_VCENTER, L"OK", kOkId,
                                  std::max(width - 4 * h - 12, 12), bottom, 4 * h, h);
    // Runs last, when the controls of the rows and the buttons exist.
    initDialog();
}

}  // namespace Dialog
