#pragma once
// The in-memory modal dialog of the program: a DialogTemplate is a list of DialogItem rows
// (label column, control area) and extra buttons, built as a template without controls, run
// under the modal lock and laid out when it opens; confirming asks every item to validate and
// take over its control's value. Unattended runs confirm the dialog unshown with scripted texts.
#include <windows.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "window/Subclass.h"

namespace Dialog {

class DialogItemText;
class DialogItemInteger;
class DialogItemNumber;
class DialogItemListBox;
class DialogItemMargin;
class DialogItemStatic;
class DialogItemConfirmButton;
class DialogItemNameText;
class DialogItemNameComboBox;
class DialogItemImageSize;
class DialogItemSeparator;
class DialogItemMoveFrameText;

// The user-interface font of dialog controls (normal or bold).
HFONT dialogFont(bool bold);

// A text-bearing control of a dialog as an unattended run fills it: an editable field, a combo
// box, a drop-down list (which selects the choice shown with the text) or a check box ("1"/"0").
struct DialogItemInput {
    HWND control;
    bool accepts() const;
    bool isList() const;
    bool isCheckBox() const;
    std::wstring text() const;
    void setText(const std::wstring& text) const;
};

class DialogItem {
public:
    using MessageHook = std::function<bool(HWND, UINT, WPARAM, LPARAM)>;

    explicit DialogItem(const wchar_t* label = nullptr) : label(label) {}
    virtual ~DialogItem();
    DialogItem(const DialogItem&) = delete;
    DialogItem& operator=(const DialogItem&) = delete;

    virtual void create(HWND parent, int x, int y, int width, int height);
    virtual bool submit();
    virtual void update();
    virtual bool notify(const NMHDR& header) { return false; }
    virtual void measure(HDC dc) {}
    // The controls an unattended run fills, in row order.
    virtual void appendControls(std::vector<HWND>& controls) const {
        if (control) controls.push_back(control);
    }

    // One child control: text translated through the Dialog table, WS_CHILD and WS_VISIBLE
    // added, the user-interface font set.
    static HWND createControl(HWND parent, const wchar_t* className, DWORD style, const std::wstring& text, int id,
                              int x, int y, int width, int height);
    // Number checks of the fields: the standard conversions, then the range; false shows the
    // message with the range below the control.
    static bool getIntegerValue(HWND control, int& value, int minimum, int maximum);
    static bool getRealValue(HWND control, double& value, double minimum, double maximum);
    // False (with the message below the control) for a name holding a character that file
    // names do not allow.
    static bool checkName(HWND control, const std::wstring& text);
    // Shows an input error below the control for 3000 ms and keeps it as the last refusal.
    static void showInvalid(HWND control, const std::wstring& text, const std::wstring& detail = {});
    static std::wstring takeLastRefusal();
    // A message of the items, translated through the Message table while a language file is active.
    static std::wstring messageText(const wchar_t* text);
    static std::wstring controlText(HWND control);

    const wchar_t* label;
    int width = 0;
    int height = 0;
    HWND control = nullptr;
    Window::Subclass subclass;
    bool enabled = true;
    MessageHook messageHook;

protected:
    // Disables the control of a disabled item and hands its messages to the hook first.
    void finishControl();
};

class DialogTemplate {
public:
    struct Button {
        const wchar_t* text;
        std::function<void()> action;
        int width = 0;
        int id = 0;
    };

    explicit DialogTemplate(const wchar_t* caption = nullptr) : caption(caption) {}
    virtual ~DialogTemplate();
    DialogTemplate(const DialogTemplate&) = delete;
    DialogTemplate& operator=(const DialogTemplate&) = delete;

    // True when confirmed. The parent defaults to the main window. A failure of the dialog call
    // throws with the lock released, as does an exception of the dialog's own code.
    bool create(int width = 0, HWND parent = nullptr);

    virtual bool procMessage(HWND window, UINT message, WPARAM w, LPARAM l) { return false; }
    virtual void initDialog() {}

    // The add operations: the template owns what they return.
    template <class Item, class... Args>
    Item* add(Args&&... args) {
        auto item = std::make_unique<Item>(std::forward<Args>(args)...);
        Item* raw = item.get();
        items.push_back(std::move(item));
        return raw;
    }
    DialogItemText* addNameText(const std::wstring& text, bool required);
    DialogItemInteger* addItemInteger(const wchar_t* label, int value, int minimum, int maximum);
    DialogItemNumber* addNumber(const wchar_t* label, double minimum, double maximum, double* value);
    DialogItemListBox* addListBox(const wchar_t* label, int selected);
    DialogItemMargin* addMargin(int height);
    DialogItemStatic* addStatic(const std::wstring& text);
    DialogItemConfirmButton* addConfirmButton(const wchar_t* confirm, const wchar_t* cancel);
    DialogItemNameText* addItemNameText(const wchar_t* label, const std::wstring& text);
    // An editable name combo box labelled "ラベル".
    DialogItemNameComboBox* addItemNameComboBox(const std::wstring& text);
    // The settings dialogs' items (ui/tools/dialogs/SettingItems.h).
    DialogItemImageSize* addImageSize(const wchar_t* label, int32_t width, int32_t height);
    DialogItemSeparator* addSeparator();
    DialogItemMoveFrameText* addMoveFrameText(const wchar_t* label, const std::wstring& text);
    DialogItemText* addText(const wchar_t* label, const std::wstring& text);
    Button& addButton(const wchar_t* text, std::function<void()> action, int width = 0);

    static INT_PTR CALLBACK dialogProc(HWND window, UINT message, WPARAM w, LPARAM l);
    void layout(HWND window);

    const wchar_t* caption;
    const wchar_t* message = nullptr;
    int width = 0, height = 0;
    bool showOk = false;
    bool ignoreEnter = false;
    bool centre = false;
    int buttonMode = 0;
    std::vector<std::unique_ptr<DialogItem>> items;
    std::vector<Button> buttons;
    HWND window = nullptr;  // while the dialog exists

private:
    std::vector<WORD> buildTemplate() const;
    bool submitItems();
    INT_PTR handle(HWND window, UINT message, WPARAM w, LPARAM l);
    bool runUnattended(HWND parent, const std::vector<WORD>& data);
    std::vector<DialogItemInput> inputControls() const;

    std::exception_ptr failure_;
};

}  // namespace Dialog
