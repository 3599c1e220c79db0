// The text setting window driven by key messages: the word file's rules, words and tags around a
// selection, Ctrl+Space's colour, font and word menus (answered by real keys) and what their
// choices insert, relative position and size tags (reused, absolute values untouched, never
// wrapping), ".TXT" drops, Ctrl+Z undoing only the window's single-item steps, and every typed
// key its own edit and undo step, also while a frame reads the model.
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>

#include "WindowsFixture.h"
#include "core/FileName.h"
#include "core/SettingValue.h"
#include "core/Text.h"
#include "common/DoubleClickTime.h"
#include "core/WindowMouseService.h"
#include "effect/Palette.h"
#include "media/FontManager.h"
#include "media/RGB8.h"
#include "window/DialogDriver.h"
#include "window/Shortcut.h"
#include "window/WindowMenu.h"
#include "effects/object/TextInput.h"
#include "project/EditCommand.h"
#include "project/UpdateSection.h"
#include "ui/setting/EffectTextSettingComponent.h"
#include "ui/tools/MenuBuilder.h"

using namespace WindowsTest;
using Editor = Component::EffectTextSettingControl;

namespace {

Component::EffectTextSettingComponent& textWindow() {
    return *System::Singleton<Component::EffectTextSettingComponent>::instance();
}

std::wstring writeFile(const std::wstring& name, const std::string& bytes) {
    std::wstring path = System::FileName::expanded(L"%AppData%\\" + name);
    FILE* f = _wfopen(path.c_str(), L"wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    return path;
}

// A key press with Ctrl (and Shift) held through the keyboard state the window reads.
void pressKey(UINT key, bool ctrl, bool shift = false) {
    BYTE state[256];
    GetKeyboardState(state);
    state[VK_CONTROL] = ctrl ? 0x80 : 0;
    state[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(state);
    SendMessageW(mainWindow(), WM_KEYDOWN, key, 0);
    SendMessageW(mainWindow(), WM_KEYUP, key, 0);
    state[VK_CONTROL] = state[VK_SHIFT] = 0;
    SetKeyboardState(state);
}

// Ctrl let go on the keyboard, through the system's input queue.
void releaseCtrl() {
    INPUT up{};
    up.type = INPUT_KEYBOARD;
    up.ki.wVk = VK_CONTROL;
    up.ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(1, &up, sizeof up);
}

// A character typed on the keyboard.
void typeChar(wchar_t c) {
    SendMessageW(mainWindow(), WM_KEYDOWN, WPARAM(towupper(c)), 1);
    SendMessageW(mainWindow(), WM_CHAR, WPARAM(c), 1);
    SendMessageW(mainWindow(), WM_KEYUP, WPARAM(towupper(c)), 0xC0000001);
}

// Holds the model as a rendering frame does, on its own thread, until let go or the time is up
// (by default a minute, so that an edit that waits for it fails the test instead of hanging it).
class FrameReading {
public:
    explicit FrameReading(std::chrono::milliseconds hold = std::chrono::minutes(1)) : hold_(hold) {
        thread_ = std::thread([this] {
            Edit::ReadSection read(edit());
            std::unique_lock lock(mutex_);
            held_ = true;
            changed_.notify_all();
            changed_.wait_for(lock, hold_, [this] { return released_; });
        });
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return held_; });
    }
    ~FrameReading() { end(); }
    void end() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

private:
    std::chrono::milliseconds hold_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false, released_ = false;
    std::thread thread_;
};

TEST(TextWords, WordFileRules) {
    const std::wstring path = writeFile(L"rules.word",
                                        "; a comment\r\n"
                                        "\r\n"
                                        "one field only\r\n"
                                        "colour|<#ff0000>|<#>\r\n"
                                        "lines|a\\nb\n"
                                        "four|x|y|z|w\r\n"
                                        "\xE8\xA9\xA6|\xE3\x81\x82");
    auto words = Editor::loadWordList(path);
    ASSERT_EQ(words.size(), 4u);
    EXPECT_EQ(words[0].label, L"colour");
    EXPECT_EQ(words[0].closing, L"<#>");
    EXPECT_EQ(words[1].text, L"a\nb");
    EXPECT_EQ(words[2].closing, L"y");
    EXPECT_EQ(words[3].label, L"試");
    EXPECT_TRUE(Editor::loadWordList(System::FileName::expanded(L"%AppData%\\missing.word")).empty());
}

TEST(TextTags, RelativeNumbersOnlyAndNeverWrapping) {
    struct Case {
        const wchar_t* parameter;
        int64_t delta;
        const wchar_t* expected;
        bool changed;
    } cases[] = {{L"+0", 1, L"+1", true},          {L"-1", 1, L"+0", true},          {L"+3", -5, L"-2", true},
                 {L"12", 1, L"12", false},         {L"+x", 1, L"+x", false},         {L"", 1, L"", false},
                 {L"+2147483647", 1, L"+2147483647", false}, {L"-2147483648", -1, L"-2147483648", false}};
    for (const auto& c : cases) {
        std::wstring p = c.parameter;
        EXPECT_EQ(Editor::adjustTagNumber(p, c.delta), c.changed) << System::toUtf8(c.parameter);
        EXPECT_EQ(p, c.expected) << System::toUtf8(c.parameter);
    }
}

class TextWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        sizeMainWindow(900, 700);
        resetScene();
        object = scene().createEmptyObject(0, 0, 50);
        object->addEffectByName(Effect::TextInput::kName);
        object->setNumberItemsSection(object->sectionCount());
        scene().focus = object;
        textWindow().setVisible(true);
        pump();
        ASSERT_TRUE(editor().target());
    }
    void TearDown() override {
        textWindow().setVisible(false);
        resetScene();
    }
    Editor& editor() { return textWindow().editor(); }
    std::wstring& itemText() { return static_cast<Effect::TextInput&>(*object->effects.front()).text.text; }
    void setText(const std::wstring& text, int32_t start, int32_t end) {
        itemText() = text;
        editor().refresh();
        auto* mouse = System::Singleton<Window::WindowMouseService>::instance();
        if (mouse->focus() != &editor()) mouse->takeFocus(&editor());
        editor().selectStart = start, editor().selectEnd = end, editor().caret = editor().anchor = start;
    }
    std::shared_ptr<Edit::Object> object;
};

TEST_F(TextWindowTest, AColourWordWrapsTheSelectionAndSelectsItsDigits) {
    setText(L"abcdef", 1, 4);
    editor().insertText(L"<#ff0000>", L"<#>");
    EXPECT_EQ(itemText(), L"a<#ff0000>bcd<#>ef");
    EXPECT_EQ(editor().selectStart, 3);
    EXPECT_EQ(editor().selectEnd, 9);
    setText(L"xy", 1, 1);
    editor().insertText(L"a\nb", L"");
    EXPECT_EQ(itemText(), L"xa\nby");
    EXPECT_EQ(editor().selectStart, 1);
    EXPECT_EQ(editor().selectEnd, 4);
}

TEST_F(TextWindowTest, CtrlArrowsWrapInPositionTagsAndReuseThem) {
    setText(L"abcdef", 1, 4);
    pressKey(VK_RIGHT, true);
    EXPECT_EQ(itemText(), L"a<p+1,+0>bcd<p-1,+0>ef");
    pressKey(VK_RIGHT, true);
    EXPECT_EQ(itemText(), L"a<p+2,+0>bcd<p-2,+0>ef");
    pressKey(VK_DOWN, true);
    EXPECT_EQ(itemText(), L"a<p+2,+1>bcd<p-2,-1>ef");
    EXPECT_EQ(editor().text.substr(size_t(editor().selectStart), size_t(editor().selectEnd - editor().selectStart)), L"bcd");
    pressKey(VK_ADD, true);
    EXPECT_EQ(itemText(), L"a<p+2,+1><s+1>bcd<s-1><p-2,-1>ef");

    // An absolute x before the selection stays; the tag after it still changes.
    setText(L"<p10,+0>abc<p+0,+0>", 8, 11);
    pressKey(VK_RIGHT, true);
    EXPECT_EQ(itemText(), L"<p10,+0>abc<p-1,+0>");

    // Nothing selected: consumed, nothing changes.
    setText(L"abc", 1, 1);
    const size_t steps = undoSteps();
    pressKey(VK_LEFT, true);
    pressKey(VK_SUBTRACT, true);
    EXPECT_EQ(itemText(), L"abc");
    EXPECT_EQ(undoSteps(), steps);
}

TEST_F(TextWindowTest, CtrlSpaceFindsTheParameterUnderTheCaret) {
    setText(L"x<s20,MS Gothic>y<#ff0000,00ff00>", 0, 0);
    struct Case {
        int32_t caret;
        wchar_t type;
        int32_t parameter;
    } cases[] = {{4, L's', 0}, {8, L's', 1}, {27, L'#', 1}, {20, L'#', 0}, {0, 0, -1}, {1, 0, -1}, {16, 0, -1}};
    for (const auto& c : cases) {
        auto tag = editor().findTagAround(c.caret);
        EXPECT_EQ(tag.type, c.type) << c.caret;
        EXPECT_EQ(tag.parameter, c.parameter) << c.caret;
    }
    auto tag = editor().findTagAround(27);
    EXPECT_EQ(editor().text.substr(size_t(tag.parameterStart), size_t(tag.parameterEnd - tag.parameterStart)), L"00ff00");
}

// The item of a menu built as the tag picker builds it, first among the top-level items that are
// no submenu and whose choice `accept` takes: the down-arrow presses that reach it and what
// choosing it gives.
struct MenuChoice {
    int downs = 0;
    std::wstring value;
};

MenuChoice plainItem(const std::function<void(Window::PopupMenu&, std::wstring&)>& build,
                     const std::function<bool(const std::wstring&)>& accept) {
    Window::PopupMenu menu;
    std::wstring chosen;
    build(menu, chosen);
    HMENU h = menu.handle();
    int downs = 0;
    for (int i = 0, n = GetMenuItemCount(h); i < n; ++i) {
        if (GetMenuState(h, UINT(i), MF_BYPOSITION) & MF_SEPARATOR) continue;
        ++downs;
        if (GetSubMenu(h, i)) continue;
        chosen.clear();
        menu.runCommand(GetMenuItemID(h, i));
        if (accept(chosen)) return {downs, chosen};
    }
    return {};
}

// Six hexadecimal digits of a colour's 8-bit red, green and blue.
std::wstring hexOf(const System::RGBA& c) {
    const Media::RGB8 b = Media::RGB8::fromFloat(c.r, c.g, c.b);
    wchar_t digits[8];
    swprintf(digits, 8, L"%06x", (unsigned(b.r) << 16) | (unsigned(b.g) << 8) | b.b);
    return digits;
}

// Ctrl+Space in a colour tag's first or second parameter opens the preset colours, in a font
// tag's name or an "s" tag's second parameter the fonts, elsewhere the word menu: the parameter is
// replaced by the chosen colour's six lower-case digits or the font's name, and a word is inserted
// (around the selection with its closing text), the inserted parameters selected.
TEST_F(TextWindowTest, CtrlSpaceMenusInsertColoursFontsAndWords) {
    const std::wstring wordFile = System::FileName::expanded(L"%Default%\\default.word");
    CreateDirectoryW(System::FileName::expanded(L"%Default%").c_str(), nullptr);
    {
        FILE* f = _wfopen(wordFile.c_str(), L"wb");
        ASSERT_TRUE(f);
        fputs("colour|<#ff0000>|<#>\r\nlines|a\\nb\r\n", f);
        fclose(f);
    }
    editor().words.clear();  // read again from the file above at the first word menu
    struct Cleanup {
        std::wstring path;
        Editor& editor;
        ~Cleanup() {
            DeleteFileW(path.c_str());
            editor.words.clear();
        }
    } cleanup{wordFile, editor()};

    // A preset whose digits hold a letter and a byte below 16: a wrong case or a lost zero shows.
    const MenuChoice colour = plainItem(
        [](Window::PopupMenu& menu, std::wstring& chosen) {
            Menu::insertPresetColorMenu(menu,
                                        [&chosen](Effect::PresetColorDefine& preset) { chosen = hexOf(preset.color); });
        },
        [](const std::wstring& hex) {
            return hex.size() == 6 && hex.find_first_of(L"abcdef") != std::wstring::npos &&
                   (hex[0] == L'0' || hex[2] == L'0' || hex[4] == L'0');
        });
    ASSERT_GT(colour.downs, 0) << "no preset colour to choose";
    const std::wstring& hex = colour.value;
    const MenuChoice font = plainItem(
        [](Window::PopupMenu& menu, std::wstring& chosen) {
            Menu::insertFontMenu(menu, [&chosen](Media::FontDefine& f) { chosen = f.name; },
                                 Setting::defaultFontFamily.get());
        },
        [](const std::wstring& chosen) { return !chosen.empty(); });
    ASSERT_GT(font.downs, 0) << "no font to choose";

    const struct Case {
        const wchar_t* text;
        int32_t start, end;  // the selection, or the caret
        int downs;
        std::wstring expected;
        int32_t selectStart, selectEnd;
    } cases[] = {
        {L"x<#aaa,bbb>y", 8, 8, colour.downs, L"x<#aaa," + hex + L">y", 7, 13},
        {L"x<#aaa,bbb>y", 4, 4, colour.downs, L"x<#" + hex + L",bbb>y", 3, 9},
        {L"<@face>z", 3, 3, font.downs, L"<@" + font.value + L">z", 2, 2 + int32_t(font.value.size())},
        {L"<s20,face>z", 7, 7, font.downs, L"<s20," + font.value + L">z", 5, 5 + int32_t(font.value.size())},
        {L"<s20,face>z", 3, 3, 2, L"<s2a\nb0,face>z", 3, 6},
        {L"abcdef", 1, 4, 1, L"a<#ff0000>bcd<#>ef", 3, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(System::toUtf8(c.text) + " " + std::to_string(c.start));
        setText(c.text, c.start, c.end);
        {
            // Ctrl is let go once the menu shows: held, Enter would not choose.
            TestSupport::MenuAnswer answer(mainWindow(), c.downs, [] { releaseCtrl(); });
            pressKey(VK_SPACE, true);
            ASSERT_TRUE(answer.join()) << "no menu";
        }
        EXPECT_EQ(itemText(), c.expected);
        EXPECT_EQ(editor().text, c.expected);
        EXPECT_EQ(editor().selectStart, c.selectStart);
        EXPECT_EQ(editor().selectEnd, c.selectEnd);
    }
}

TEST_F(TextWindowTest, TextFilesDropAtTheCaretWhateverTheCaseOfTxt) {
    setText(L"ab", 1, 1);
    const std::wstring path = writeFile(L"drop.TXT", "\xE6\x96\x87\xE5\xAD\x97");
    Window::DropRecord drop;
    drop.files = {path};
    EXPECT_TRUE(editor().procFileDragOver(0, 0, drop));
    EXPECT_TRUE(drop.accepted);
    EXPECT_TRUE(editor().procFileDrop(0, 0, drop));
    EXPECT_EQ(itemText(), L"a文字b");
    Window::DropRecord other;
    other.files = {writeFile(L"drop.csv", "x")};
    EXPECT_FALSE(editor().procFileDragOver(0, 0, other));
}

TEST_F(TextWindowTest, CtrlZUndoesOnlySingleItemSteps) {
    // The Edit menu's keys, as the menu bar registers them.
    auto* shortcut = System::Singleton<Window::Shortcut>::instance();
    if (!shortcut->findByCode(0x405A)) shortcut->registerShortcut(L"編集:元に戻す", 0x405A, [] {});
    if (!shortcut->findByCode(0x605A)) shortcut->registerShortcut(L"編集:やり直す", 0x605A, [] {});
    setText(L"abc", 1, 2);
    editor().insertText(L"X", L"");  // inserted before the selection, which it then covers
    EXPECT_EQ(itemText(), L"aXbc");
    pressKey('Z', true);
    EXPECT_EQ(itemText(), L"abc");
    EXPECT_EQ(editor().text, L"abc");
    pressKey('Z', true, true);
    EXPECT_EQ(itemText(), L"aXbc");
    // A step of two items is not the window's: Ctrl+Z leaves it.
    auto other = addObject(1, 0, 50);
    scene().selection = {};
    {
        Edit::UpdateSection section(edit());
        undo().begin(section);
        undo().pushEffectUpdate(object->effects.front());
        undo().pushEffectUpdate(other->effects.front());
        itemText() = L"both";
        inputOf(*other).fill.red = 1;
        section.close();
    }
    pressKey('Z', true);
    EXPECT_EQ(itemText(), L"both");
}

// Every typed key is one edit and one undo step, in the order typed, also while a frame reads
// the model (the key then waits for it); Ctrl+Z takes one key back at a time. An edit of the same
// text made elsewhere (the object setting window's text row) shows in the editor at once, and the
// next key builds on it instead of writing over it.
TEST_F(TextWindowTest, EveryTypedKeyIsOneEditAndOneUndoStepInOrder) {
    setText(L"x", 1, 1);
    const size_t steps = undoSteps();
    const uint64_t edits = Edit::UpdateSection::editCounter();
    typeChar(L'a');
    EXPECT_EQ(itemText(), L"xa");
    {
        FrameReading frame(std::chrono::milliseconds(300));
        for (wchar_t c : {L'b', L'c', L'd'}) {
            typeChar(c);
            EXPECT_EQ(itemText(), editor().text);
        }
    }
    EXPECT_EQ(itemText(), L"xabcd");
    EXPECT_EQ(Edit::UpdateSection::editCounter(), edits + 4);
    EXPECT_EQ(undoSteps(), steps + 4);
    pressKey('Z', true);
    EXPECT_EQ(itemText(), L"xabc");
    EXPECT_EQ(editor().text, L"xabc");
    pressKey('Z', true);
    EXPECT_EQ(itemText(), L"xab");

    // The text row commits its own text with the text window's refresh.
    {
        Edit::UpdateSection section(edit());
        section.textWindow = 1;
        section.target = object;
        undo().begin(section);
        undo().pushEffectUpdate(object->effects.front());
        itemText() = L"row";
        section.close();
    }
    EXPECT_EQ(editor().text, L"row");
    editor().caret = editor().anchor = editor().selectStart = editor().selectEnd = 3;
    typeChar(L'!');
    EXPECT_EQ(itemText(), L"row!");
    pressKey('Z', true);
    EXPECT_EQ(itemText(), L"row");
}

// "テキストを編集" (what Ctrl+E runs) on the one selected text object shows the hidden window, gives
// its text the keyboard with the caret running and drops the keys still queued (the key that ran
// it); on an input that carries a text item of its own only the selection goes.
TEST_F(TextWindowTest, EditTextTakesTheKeyboardOnlyForTheTextObject) {
    auto other = scene().createEmptyObject(1, 0, 50);
    other->addEffectByName(kWindowsTextItemInput);
    other->setNumberItemsSection(other->sectionCount());
    auto* mouse = System::Singleton<Window::WindowMouseService>::instance();
    textWindow().setVisible(false);
    scene().focus.reset();
    mouse->releaseFocus(nullptr);
    scene().selectObject(other);
    Edit::EditCommand::editObjectText();
    EXPECT_TRUE(textWindow().isHidden());
    EXPECT_TRUE(scene().selection.objects.empty());
    EXPECT_EQ(scene().focus, nullptr);

    itemText() = L"ab";
    scene().selectObject(object);
    PostMessageW(mainWindow(), WM_KEYDOWN, 'E', 1);
    PostMessageW(mainWindow(), WM_CHAR, L'e', 1);
    Edit::EditCommand::editObjectText();
    EXPECT_FALSE(textWindow().isHidden());
    EXPECT_EQ(scene().focus, object);
    EXPECT_TRUE(scene().selection.objects.empty());
    EXPECT_TRUE(editor().target());
    EXPECT_EQ(mouse->focus(), &editor());
    EXPECT_TRUE(editor().caretShown);
    pump();
    EXPECT_EQ(itemText(), L"ab") << "the queued key was dropped";
    typeChar(L'x');
    EXPECT_NE(itemText().find(L'x'), std::wstring::npos);
}

// The wheel anywhere in the window scrolls the text, also over an editor that has no focus.
TEST_F(TextWindowTest, TheWheelOverTheWindowScrollsTheText) {
    std::wstring lines;
    for (int i = 0; i < 200; ++i) lines += L"line\n";
    setText(lines, 0, 0);
    System::Singleton<Window::WindowMouseService>::instance()->releaseFocus(nullptr);
    TestSupport::waitPastDoubleClickTime();
    const Window::Rect& r = editor().visibleRect();
    POINT p{r.x + r.w / 2, r.y + r.h / 2};
    ClientToScreen(mainWindow(), &p);
    ASSERT_EQ(editor().scrollY, 0);
    SendMessageW(mainWindow(), WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(short(-WHEEL_DELTA))), MAKELPARAM(p.x, p.y));
    pump();
    EXPECT_GT(editor().scrollY, 0);
}

}  // namespace
