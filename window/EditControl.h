#pragma once
// The program's own text entry field, laid out with DirectWrite and drawn with Direct2D: text
// with single LF line breaks, caret, selection, clipboard, input-method text, a character
// filter, a context menu, Tab order within a focus group and an optional scroll bar. The text
// is laid out line by line and kept: an edit lays out again only the lines it changed.
#include <wrl/client.h>

#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "core/Timer.h"
#include "media/ResourceService.h"
#include "window/EditTextLines.h"
#include "window/WindowControlRenderTarget.h"

namespace Window {
class PopupMenu;
}

namespace Control {

class EditScrollBarControl;

// A member of the Tab order of one panel's edits.
class EditFocusGroup {
public:
    using List = std::vector<EditFocusGroup*>;
    virtual ~EditFocusGroup();
    virtual void setFocus(bool on) = 0;
    virtual bool isFocusable() = 0;
    // Joins the group: the order of joining is the Tab order.
    void addEdit(const std::shared_ptr<List>& group);
    const std::shared_ptr<List>& focusGroup() const { return group_; }

private:
    std::shared_ptr<List> group_;
};

class EditControl : public Window::WindowControlRenderTarget, public EditFocusGroup, protected Resource::FontResource {
public:
    // Spans the parent's full height from x, w wide.
    EditControl(Window::WindowControl& parent, int32_t x, int32_t w);
    // Placed by its owner's layout in the owner's child container.
    explicit EditControl(Window::ControlContainer& container);
    ~EditControl() override;

    void updateText();
    void updateScroll();
    void updateImePosition();
    uint32_t getTextPosition(float x, float y);
    void eraseRange(int32_t start, int32_t end);
    void insertText(const std::wstring& text);
    void selectWord(int32_t position);
    void selectAll();
    // The caret takes the focus with its blink timer running.
    void focusWithCaret();

    void setFocus(bool on) override;
    bool isFocusable() override { return visible && enabled; }

    void procLButtonDown(int32_t x, int32_t y) override;
    void procMouseDrag(int32_t dx, int32_t dy) override;
    void procMouseMove(int32_t x, int32_t y) override;
    void procRButtonDown(int32_t x, int32_t y) override;
    void procMouseWheel(int32_t x, int32_t y, int32_t delta) override;
    bool procKeyDown(UINT key) override;
    bool procChar(wchar_t c) override;
    void procImeText(const std::wstring& text) override;
    void procFocusLost(Window::WindowMouse* next) override;
    bool procFocusIme(Window::ImeState& ime) override;
    void procMouseHover() override;
    void procPaint() override;
    virtual void buildContextMenu(Window::PopupMenu& menu);

    float lineHeight();
    float textWidth() const { return textWidth_; }
    float textHeight() const { return textHeight_; }
    // The caret box in layout coordinates.
    CaretHitTester::Box caretBox(uint32_t position);
    std::vector<CaretHitTester::Box> rangeBoxes(uint32_t start, uint32_t length);
    bool hasSelection() const { return selectStart < selectEnd; }
    int32_t innerWidth() const;
    int32_t innerHeight() const;
    const System::Timer& blinkTimer() const { return blink_; }
    const EditTextLines& lines() const { return lines_; }

    std::wstring text;
    int32_t caret = 0, anchor = 0, selectStart = 0, selectEnd = 0;
    int32_t scrollX = 0, scrollY = 0;
    bool centerX = false, centerY = false;
    bool caretShown = false;
    bool contextMenu = false;
    EditScrollBarControl* scrollBar = nullptr;
    ID2D1Brush* background = nullptr;  // "Background" when none is set
    std::function<void(EditControl&)> textChangeFunction;
    std::function<void(EditControl&, int32_t, int32_t)> scrollChangeFunction;
    std::function<bool(UINT)> keyHook;
    std::function<void(EditControl&)> hoverFunction;
    std::optional<std::wregex> filter;

private:
    IDWriteTextFormat* format();
    void afterEdit();
    void afterCaretMove();
    void showCaretAfterInput();
    void restartBlink();
    void setSelection(int32_t from, int32_t to);
    void moveCaretLines(int32_t lines);
    int32_t lineStart(int32_t position) const;
    int32_t lineEndOf(int32_t position) const;
    int32_t stepBack(int32_t position) const;
    int32_t stepForward(int32_t position) const;
    int32_t outOfPair(int32_t position) const;
    bool moveFocus(bool backward);
    void limitScroll(int32_t& x, int32_t& y);
    void drawCursor(bool shown);
    // Draws lines first to last with the text's origin at (ox, oy).
    void drawLines(size_t first, size_t last, float ox, float oy);
    // Repaints the text area's bands of lines first to last (no frame, no selection).
    void repaintLines(size_t first, size_t last);
    // After typing or a caret move: only the caret's old and new lines when nothing else moved.
    void repaintChanged();

    // Draws the caret, or erases it by drawing what lies under it, inside an open draw scope.
    void paintCursor(bool shown, int32_t position);

    // What the window shows since the last full paint.
    struct Painted {
        bool valid = false, selection = false;
        int32_t scrollX = 0, scrollY = 0;
        uint32_t lines = 0;
        float height = 0;
        size_t caretLine = 0;
        int32_t caret = 0;
        uint64_t revision = 0;
    };
    Painted painted_;
    uint64_t revision_ = 0;  // counts the texts laid out

    EditTextLines lines_;
    float textWidth_ = 0, textHeight_ = 0;
    POINT pressPoint_{};  // window pixels of the press that a drag starts from
    System::Timer blink_;
};

// The edit of a composite field (a slider, a value input): Enter and Escape drop the focus,
// and the owner's editing function opens it (Tab into it) and closes it (focus lost).
class EditFieldControl : public EditControl {
public:
    using EditControl::EditControl;
    bool procKeyDown(UINT key) override;
    void procFocusLost(Window::WindowMouse* next) override;
    void setFocus(bool on) override;

    std::function<void(bool)> editingFunction;
};

}  // namespace Control
