#pragma once
// The dialog items of the settings and scene dialogs beside the framework's own: an image size
// of two fields, a colour field with its swatch, a check box, a separator line, a move-frame
// amount ("30", "0.5" or "5f"), a file field with its button and a key-code field that captures
// the key pressed in it. Each keeps its value; submit checks the control and takes it back.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/IniFile.h"
#include "window/DialogItems.h"
#include "window/EditCueBanner.h"

namespace Dialog {

class DialogItemImageSize : public DialogItem {
public:
    DialogItemImageSize(const wchar_t* label, int32_t width, int32_t height)
        : DialogItem(label), widthValue(width), heightValue(height) {}
    void create(HWND parent, int x, int y, int width, int height) override;
    bool submit() override;

    // Both fields as typed when each holds a decimal integer (no range check).
    bool readCurrent(int32_t& width, int32_t& height) const;
    void appendControls(std::vector<HWND>& controls) const override {
        controls.insert(controls.end(), {control, heightControl});
    }
    void setCueTexts(const std::wstring& width, const std::wstring& height);

    int32_t widthValue, heightValue;
    int32_t minimum = 32, maximum = 16384;
    int64_t maximumPixels = 0;  // of width x height; 0: no limit
    std::wstring widthCue, heightCue;
    bool required = true;
    HWND heightControl = nullptr;

private:
    Window::EditCueBanner widthHint_, heightHint_;
};

class DialogItemColor : public DialogItem {
public:
    DialogItemColor(const wchar_t* label, const System::RGBA& color) : DialogItem(label), color(color) {}
    void create(HWND parent, int x, int y, int width, int height) override;
    bool submit() override;

    // Empty: transparent; six hexadecimal digits: opaque; anything else fails.
    static bool parse(const std::wstring& text, System::RGBA& color);
    static std::wstring format(const System::RGBA& color);

    System::RGBA color;
    const wchar_t* cueText = nullptr;
    HWND swatch = nullptr;

private:
    Window::EditCueBanner hint_;
};

class DialogItemCheckBox : public DialogItem {
public:
    DialogItemCheckBox(const wchar_t* label, std::wstring text, bool checked)
        : DialogItem(label), text(std::move(text)), checked(checked) {}
    void create(HWND parent, int x, int y, int width, int height) override;
    bool submit() override;
    void update() override {}

    std::wstring text;
    bool checked;
};

class DialogItemSeparator : public DialogItem {
public:
    DialogItemSeparator() : DialogItem(nullptr) {}
    void create(HWND parent, int x, int y, int width, int height) override;
    bool submit() override { return true; }
    void update() override {}
};

// A number of seconds ("30", "0.5") or of frames ("5f"); always required.
class DialogItemMoveFrameText : public DialogItemText {
public:
    DialogItemMoveFrameText(const wchar_t* label, std::wstring text) : DialogItemText(label, std::move(text), true) {}
    bool submit() override;
    static bool isValid(const std::wstring& text);
};

// A path field with a button at its right end that sends the command id to the dialog.
class DialogItemFile : public DialogItemText {
public:
    DialogItemFile(const wchar_t* label, std::wstring text, const wchar_t* buttonText, int commandId)
        : DialogItemText(label, std::move(text), false), buttonText(buttonText), commandId(commandId) {}
    void create(HWND parent, int x, int y, int width, int height) override;
    void measure(HDC dc) override;

    const wchar_t* buttonText;
    int commandId;
    int buttonWidth = 0;
    HWND button = nullptr;
};

// Shows the name of its key code; a key pressed in it (Enter, Tab, Escape and Alt+F4 too)
// becomes the code, 0 when the key has no name.
class DialogItemKeyCode : public DialogItem {
public:
    DialogItemKeyCode(const wchar_t* label, int32_t code) : DialogItem(label), code(code) {}
    void create(HWND parent, int x, int y, int width, int height) override;
    bool submit() override { return true; }
    void update() override;

    // The code of a key pressed with the modifiers now down, 0 for a key without a name.
    static int32_t codeOfKey(UINT key);

    int32_t code;

private:
    Window::EditCueBanner hint_;
};

}  // namespace Dialog
