#pragma once
// The dialog items every dialog uses: text and name fields, editable combo boxes (also for names
// and folder names), integer and real fields, drop-down lists, a static text with an optional
// icon, confirm and cancel buttons, a read-only text and a margin. Each owns its value: the
// dialog shows it, the item's submit validates the control and takes it back.
#include <functional>
#include <string>
#include <vector>

#include "window/DialogTemplate.h"
#include "window/EditCueBanner.h"

namespace Dialog {

class DialogItemText : public DialogItem {
public:
    DialogItemText(const wchar_t* label, std::wstring text, bool required)
        : DialogItem(label), text(std::move(text)), required(required) {}
    void create(HWND parent, int x, int y, int width, int height) override;
    bool submit() override;
    void update() override;

    std::wstring text;
    const wchar_t* cueBanner = nullptr;
    bool required;
    Window::EditCueBanner hint;

    // The check shared with the combo box: an empty required field is refused.
    static bool checkText(HWND control, std::wstring& value, bool required);
};

class DialogItemNameText : public DialogItemText {
public:
    using DialogItemText::DialogItemText;
    bool submit() override;
};

class DialogItemComboBox : public DialogItem {
public:
    DialogItemComboBox(const wchar_t* label, std::wstring text) : DialogItem(label), text(std::move(text)) {}
    void create(HWND parent, int x, int y, int width, int height) override;
    bool submit() override;
    void update() override;

    std::wstring text;
    bool required = false;
    std::vector<std::wstring> choices;
    std::function<void(std::vector<std::wstring>&)> choicesProvider;

protected:
    // The check of a non-empty or optional text before it is taken (with the message below the
    // control when refused).
    virtual bool accepts(const std::wstring& value) { return true; }

private:
    void fillChoices();
};

class DialogItemNameComboBox : public DialogItemComboBox {
public:
    using DialogItemComboBox::DialogItemComboBox;

protected:
    bool accepts(const std::wstring& value) override;
};

// Folder names of one or more levels joined by single backslashes.
class DialogItemNameFolderComboBox : public DialogItemComboBox {
public:
    using DialogItemComboBox::DialogItemComboBox;

protected:
    bool accepts(const std::wstring& value) override;
};

class DialogItemInteger : public DialogItem {
public:
    DialogItemInteger(const wchar_t* label, int value, int minimum, int maximum)
        : DialogItem(label), value(value), minimum(minimum), maximum(maximum) {}
    void create(HWND parent, int x, int y, int width, int height) override;
    bool submit() override;
    void update() override;

    int value, minimum, maximum;
};

// A real number bound to the caller's double, confirmed within its range.
class DialogItemNumber : public DialogItem {
public:
    DialogItemNumber(const wchar_t* label, double minimum, double maximum, double* value)
        : DialogItem(label), minimum(minimum), maximum(maximum), value(value) {}
    void create(HWND parent, int x, int y, int width, int height) override;
    bool submit() override;
    void update() override;

    double minimum, maximum;
    double* value;
};

class DialogItemListBox : public DialogItem {
public:
    DialogItemListBox(const wchar_t* label, int selected) : DialogItem(label), selected(selected) {}
    void create(HWND parent, int x, int y, int width, int height) override;
    bool submit() override;

    void addItem(const std::wstring& text) { choices.push_back(text); }
    // The first choice equal to the text; the selection stays when none is.
    void selectText(const std::wstring& text);

    int selected;
    std::vector<std::wstring> choices;
};

class DialogItemStatic : public DialogItem {
public:
    DialogItemStatic(std::wstring text, int iconSize) : DialogItem(L" "), iconSize(iconSize), text(std::move(text)) {}
    void create(HWND parent, int x, int y, int width, int height) override;
    bool submit() override { return true; }
    void update() override {}
    void measure(HDC dc) override;

    int iconSize;
    std::wstring text;
    DWORD style = 0;
    HICON icon = nullptr;
    bool bold = false;
    HWND iconControl = nullptr;
};

class DialogItemConfirmButton : public DialogItem {
public:
    DialogItemConfirmButton(const wchar_t* confirm, const wchar_t* cancel) : confirmText(confirm), cancelText(cancel) {}
    void create(HWND parent, int x, int y, int width, int height) override;
    bool submit() override { return true; }
    void measure(HDC dc) override;

    int cancelWidth = 64;
    const wchar_t* confirmText;
    const wchar_t* cancelText;
};

class DialogItemStaticText : public DialogItem {
public:
    DialogItemStaticText(const wchar_t* label, std::wstring text) : DialogItem(label), text(std::move(text)) {}
    void create(HWND parent, int x, int y, int width, int height) override;
    bool submit() override { return true; }
    void update() override {}

    std::wstring text;
};

class DialogItemMargin : public DialogItem {
public:
    explicit DialogItemMargin(int margin) { height = margin; }
    void create(HWND, int, int, int, int) override {}
    bool submit() override { return true; }
    void update() override {}
};

}  // namespace Dialog
