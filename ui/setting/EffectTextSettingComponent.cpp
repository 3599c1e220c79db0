/*
 * Edits the text item of the focused text object in a tool window and writes each change back as
 * one undo step. The window picks the target from focus and scene events or from the hooks it
 * installs for update sections, and hands it to the editor. Typed text, menu choices, tag keys and
 * file drops change the editor's own copy of the text and end in commitText, which stores it in
 * the item. The way back is refresh, which copies the item's text into the editor. Methods that
 * read the target's item need a non-empty target, so setTarget is only called with one.
 */
#include "ui/setting/EffectTextSettingComponent.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <regex>

#include "core/Dialog.h"
#include "core/FileName.h"
#include "core/SettingValue.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "core/TranslateService.h"
#include "core/WindowMouseService.h"
#include "effect/EffectService.h"
#include "effect/Palette.h"
#include "effects/object/TextInput.h"
#include "media/FontManager.h"
#include "media/RGB8.h"
#include "project/EditService.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "project/UndoService.h"
#include "project/UpdateSection.h"
#include "ui/setting/EditFrame.h"
#include "ui/setting/SettingWindowMenu.h"
#include "ui/tools/MenuBuilder.h"
#include "window/ScrollBarControl.h"
#include "window/Shortcut.h"
#include "window/TextControl.h"
#include "window/ToolTips.h"
#include "window/WindowMenu.h"
#include "window/WindowTitleControl.h"
#include "window/DefaultPlacement.h"

namespace Component {
namespace {

constexpr const wchar_t* kTitle = L"テキスト編集";
// Compared with the command that the shortcut table returns for a key, not with the key itself.
constexpr int32_t kUndoCode = 0x405A, kRedoCode = 0x605A;

Edit::EditService* editService() { return System::Singleton<Edit::EditService>::instance(); }

// The window whose update-section hook is installed: a window rebuilt in place installs its own
// before the old one goes, and the old one must then leave it be.
const EffectTextSettingComponent* textHooksOwner = nullptr;

bool ctrlHeld() { return (GetKeyState(VK_CONTROL) & 0x8000) != 0; }

// The whole text must be one tag: "<#ff0000>" matches, while "<#ff0000>abc" does not because it
// lacks the final ">". The shortest match has three characters, such as "<#>", and insertText
// relies on that for its lengths. The pattern is static, so it is compiled once.
bool isTagText(const std::wstring& text) {
    static const std::wregex pattern(L"^<[#@srwcp?].*>$");
    return std::regex_match(text, pattern);
}

// A word file in the default folder takes precedence over the one in the install folder. The
// second path is returned without a check, since loadWordList gives an empty list for a file it
// cannot open.
std::wstring wordFilePath() {
    std::wstring path = System::FileName::expanded(L"%Default%\\default.word");
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return path;
    return System::FileName::expanded(L"%AppInstall%\\default.word");
}

// Turns the two characters backslash and "n" into one line feed, because a word entry cannot hold
// a real line break within its line.
std::wstring unescapeLineFeeds(std::wstring text) {
    System::replaceAll(text, L"\\n", L"\n");
    return text;
}

// The start of a tag of that type whose ">" is at end - 1, or -1.
int32_t tagStartBefore(const std::wstring& text, int32_t end, wchar_t type) {
    // Scans back from the ">" for its "<". With "ab<p+1,+0>", end 10 and type "p" the result is 2.
    // A control character, which includes a line break, or another ">" ends the search, so a tag
    // never spans lines.
    if (end <= 0 || text[size_t(end - 1)] != L'>') return -1;
    for (int32_t i = end - 2; i >= 0; --i) {
        const wchar_t c = text[size_t(i)];
        if (c < 32 || c == L'>') return -1;
        if (c == L'<') return i + 1 < end && text[size_t(i + 1)] == type ? i : -1;
    }
    return -1;
}

// The end (after ">") of a tag of that type that starts at start, or -1.
int32_t tagEndAfter(const std::wstring& text, int32_t start, wchar_t type) {
    // The mirror of tagStartBefore: "<" must stand exactly at start, followed by the type letter.
    // A start at the end of the text gives -1 before anything is read.
    const int32_t n = int32_t(text.size());
    if (start + 1 >= n || text[size_t(start)] != L'<' || text[size_t(start + 1)] != type) return -1;
    for (int32_t i = start + 2; i < n; ++i) {
        const wchar_t c = text[size_t(i)];
        if (c < 32 || c == L'<') return -1;
        if (c == L'>') return i + 1;
    }
    return -1;
}

// The tag [start, end) with deltas added to its first parameters.
std::wstring adjustedTag(const std::wstring& tag, const std::vector<int64_t>& deltas) {
    // Cuts off the "<", the letter and the ">", so the tag must have at least three characters.
    // "<p+3,+0>" leaves "+3,+0", and with deltas -1 and 0 the result is "<p+2,+0>". Parameters
    // beyond the deltas, or ones that adjustTagNumber refuses, are joined again unchanged.
    std::vector<std::wstring> parameters = System::splitWideString(tag.substr(2, tag.size() - 3), L',');
    for (size_t i = 0; i < deltas.size() && i < parameters.size(); ++i)
        EffectTextSettingControl::adjustTagNumber(parameters[i], deltas[i]);
    std::wstring result = tag.substr(0, 2);
    for (size_t i = 0; i < parameters.size(); ++i) result += (i ? L"," : L"") + parameters[i];
    return result + L">";
}

}  // namespace

// ---- editor

EffectTextSettingControl::EffectTextSettingControl(Window::WindowControl& parent) : EditControl(parent, 0, 0) {
    // The class matches each character except the variation selectors U+FE00 to U+FE0F.
    filter.emplace(L"[^\\uFE00-\\uFE0F]");
    // Stays disabled until setTarget supplies an item to write to.
    enabled = false;
    acceptsFiles = true;
    keyHook = [this](UINT key) { return handleKey(key); };
    // Typed changes reach the item through this callback; insertions made by this class call
    // commitText themselves in afterInsertion.
    textChangeFunction = [this](Control::EditControl&) { commitText(); };
}

EffectTextSettingControl::~EffectTextSettingControl() = default;

// The same target again returns false and leaves the caret, selection and scroll position alone,
// so focusing the same object twice does not disturb editing. The target must not be empty, since
// its item is read at once.
bool EffectTextSettingControl::setTarget(const TextTarget& next) {
    if (next == target_) return false;
    target_ = next;
    text = target_.item->text;
    caret = anchor = selectStart = selectEnd = 0;
    scrollX = scrollY = 0;
    enabled = true;
    updateText();
    updateScroll();
    repaint();
    return true;
}

// Returns false when there was no target. The target is dropped before the text is emptied, so a
// commitText from here on would find no item to overwrite with the empty text.
bool EffectTextSettingControl::clearTarget() {
    if (!target_) return false;
    target_ = {};
    text.clear();
    caret = anchor = selectStart = selectEnd = 0;
    enabled = false;
    updateText();
    repaint();
    return true;
}

// Unlike setTarget this keeps the scroll position and does not reset the caret itself, because the
// target is still the same.
void EffectTextSettingControl::refresh() {
    if (!target_) return;
    const auto& chain = target_.object->effects;
    // A negative layer, or an effect missing from the object's chain, means the target is gone.
    // This is tested before the item is read below.
    if (target_.object->layer < 0 || std::find(chain.begin(), chain.end(), target_.effect) == chain.end()) {
        clearTarget();
        return;
    }
    text = target_.item->text;
    updateText();
    updateScroll();
    repaint();
}

bool EffectTextSettingControl::procChar(wchar_t c) {
    EditFrame frame;
    return EditControl::procChar(c);
}

void EffectTextSettingControl::procImeText(const std::wstring& typed) {
    EditFrame frame;
    EditControl::procImeText(typed);
}

// Does nothing without a target or either service. The frame is declared before the section and so
// outlives it.
void EffectTextSettingControl::commitText() {
    Edit::EditService* edit = editService();
    auto* undo = System::Singleton<Undo::UndoService>::instance();
    if (!target_ || !edit || !undo) return;
    // The preview's request goes out within the section's close; what the other windows repaint
    // then is shown once, after it.
    EditFrame frame;
    Edit::UpdateSection section(*edit);
    section.objectChanged = section.timeControlWindow = section.panelValues = 1;
    section.target = target_.object;
    undo->begin(section);
    // Must come before the assignment below: the old text can only be recorded for undo while the
    // item still holds it.
    undo->pushEffectUpdate(target_.effect);
    target_.item->text = text;
    // The effect is told after the item holds the new text and before the section closes.
    target_.effect->notifyItemChange(section, target_.object, target_.effect, *target_.item);
    section.close();
}

// Finds the tag that encloses a caret position, or returns the default span with type 0. In
// "<#ff0000,00ff00>" position 12 gives start 0, end 16, type "#", parameter 1 and the parameter
// range 9 to 15. A caret directly before "<" or directly after ">" counts as outside.
EffectTextSettingControl::TagSpan EffectTextSettingControl::findTagAround(int32_t position) const {
    TagSpan tag;
    const int32_t n = int32_t(text.size());
    if (position < 0 || position > n || (position < n && text[size_t(position)] == L'<')) return tag;
    int32_t start = -1;
    for (int32_t i = position - 1; i >= 0; --i) {
        const wchar_t c = text[size_t(i)];
        if (c < 32 || c == L'>') break;
        if (c == L'<') {
            start = i;
            break;
        }
    }
    if (start < 0) return tag;
    int32_t close = -1;
    // Starts at the position itself, so a caret directly before the ">" still lies in the tag.
    for (int32_t i = position; i < n; ++i) {
        const wchar_t c = text[size_t(i)];
        if (c < 32 || (c == L'<' && i != position)) break;
        if (c == L'>') {
            close = i;
            break;
        }
    }
    // At least one character must stand between the brackets, so "<>" is no tag.
    if (close < 0 || close < start + 2) return tag;
    tag.start = start, tag.end = close + 1, tag.type = text[size_t(start + 1)];
    // A caret between "<" and the type letter is treated as if it stood at the first parameter.
    const int32_t first = start + 2, at = std::max(position, first);
    tag.parameter = 0, tag.parameterStart = first, tag.parameterEnd = close;
    // Each comma left of the caret moves on to the next parameter. A caret directly before a comma
    // belongs to the parameter that the comma ends.
    for (int32_t i = first; i < at; ++i)
        if (text[size_t(i)] == L',') ++tag.parameter, tag.parameterStart = i + 1;
    for (int32_t i = at; i < close; ++i)
        if (text[size_t(i)] == L',') {
            tag.parameterEnd = i;
            break;
        }
    return tag;
}

// Leaves the replacement selected, with the caret at its start, so that a second choice replaces
// the first. Without a selection nothing changes and no undo step is made.
void EffectTextSettingControl::replaceSelection(const std::wstring& replacement) {
    if (!hasSelection()) return;
    text.replace(size_t(selectStart), size_t(selectEnd - selectStart), replacement);
    caret = anchor = selectStart;
    selectEnd = selectStart + int32_t(replacement.size());
    afterInsertion();
}

void EffectTextSettingControl::showColorMenuForTag(const TagSpan& tag) {
    // The parameter is selected before the menu opens because replaceSelection works on the
    // selection alone; the rest of the tag stays as it is.
    caret = anchor = selectStart = tag.parameterStart;
    selectEnd = tag.parameterEnd;
    repaint();
    Window::PopupMenu menu;
    Menu::insertPresetColorMenu(menu, [this](Effect::PresetColorDefine& preset) {
        const Media::RGB8 b = Media::RGB8::fromFloat(preset.color.r, preset.color.g, preset.color.b);
        // Room for six digits and the terminator. Red 255, green 128 and blue 0 give "ff8000"; the
        // padding with zeros keeps each channel at two digits.
        wchar_t hex[8];
        swprintf(hex, 8, L"%02x%02x%02x", b.r, b.g, b.b);
        replaceSelection(hex);
    });
    menu.show();
}

void EffectTextSettingControl::showFontMenuForTag(const TagSpan& tag) {
    // As in the colour menu, only the parameter under the caret is selected, so the chosen font
    // name replaces it and leaves the other parameters.
    caret = anchor = selectStart = tag.parameterStart;
    selectEnd = tag.parameterEnd;
    repaint();
    Window::PopupMenu menu;
    Menu::insertFontMenu(menu, [this](Media::FontDefine& font) { replaceSelection(font.name); },
                         Setting::defaultFontFamily.get());
    menu.show();
}

// A file that cannot be opened gives an empty list. The line "Red|<#ff0000>|<#>" gives the label
// "Red", the text "<#ff0000>" and the closing text "<#>".
std::vector<EffectTextSettingControl::Word> EffectTextSettingControl::loadWordList(const std::wstring& path) {
    std::vector<Word> list;
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (!file) return list;
    std::string line;
    auto take = [&] {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        // The semicolon marks a comment only as the first character of the line.
        if (!line.empty() && line.front() != ';') {
            std::vector<std::string> fields = System::splitString(line, '|');
            // A line without a text field is skipped; a missing third field leaves the closing
            // text empty, and fields after the third are ignored.
            if (fields.size() >= 2) {
                Word word;
                System::utf8ToWide(fields[0], word.label);
                System::utf8ToWide(fields[1], word.text);
                if (fields.size() >= 3) System::utf8ToWide(fields[2], word.closing);
                word.text = unescapeLineFeeds(word.text);
                word.closing = unescapeLineFeeds(word.closing);
                list.push_back(std::move(word));
            }
        }
        line.clear();
    };
    // The character is kept as an int so that the byte 0xFF stays distinct from EOF.
    for (int c; (c = fgetc(file)) != EOF;) {
        line += char(c);
        if (c == '\n') take();
    }
    // Takes a last line that has no line feed; after a final line feed the line is empty and is
    // skipped.
    take();
    fclose(file);
    return list;
}

void EffectTextSettingControl::showWordMenu() {
    // The list is kept once it has entries, so later changes to the file do not show while it is
    // held. An empty list is loaded again at each call.
    if (words.empty()) words = loadWordList(wordFilePath());
    auto* translate = System::Singleton<Translate::TranslateService>::instance();
    Window::PopupMenu menu;
    for (const Word& word : words) {
        // Only the label is translated; the inserted text is the one from the file.
        const std::wstring label = Translate::active && translate ? translate->menu().translate(word.label) : word.label;
        // The word is captured by value, so the entry does not depend on the list staying
        // unchanged.
        menu.insertItem(label + L"\t" + word.text, [this, word] { insertText(word.text, word.closing); });
    }
    menu.show();
}

void EffectTextSettingControl::insertText(const std::wstring& inserted, const std::wstring& closing) {
    int32_t position = caret;
    if (hasSelection()) {
        // The closing text goes in first: inserting at the start of the selection would shift its
        // end. Without a selection the closing text is not used.
        if (!closing.empty()) text.insert(size_t(selectEnd), closing);
        text.insert(size_t(selectStart), inserted);
        position = selectStart;
    } else {
        text.insert(size_t(position), inserted);
    }
    if (isTagText(inserted)) {
        // For a tag only its parameters are selected, ready to be typed over. "<#ff0000>" inserted
        // at 4 selects 6 to 12, which is "ff0000"; "<#>" leaves an empty selection.
        selectStart = position + 2;
        selectEnd = selectStart + std::max(int32_t(inserted.size()) - 3, 0);
    } else {
        selectStart = position;
        selectEnd = position + int32_t(inserted.size());
    }
    caret = anchor = selectStart;
    afterInsertion();
}

// Shared end of the insertions: the caller has already changed the text and set selection and
// caret. These are saved and put back around updateText, so that the caller's values hold whatever
// it does to them. The commit comes last, when the editor state is complete.
void EffectTextSettingControl::afterInsertion() {
    const int32_t start = selectStart, end = selectEnd, at = caret;
    updateText();
    selectStart = start, selectEnd = end, caret = at;
    caretShown = true;
    updateScroll();
    updateImePosition();
    repaint();
    if (auto* mouse = System::Singleton<Window::WindowMouseService>::instance())
        mouse->setCursor(Window::WindowMouseService::Cursor::None);
    commitText();
}

// Only parameters with a sign are changed: "+5" and -7 give "-2", "+1" and -1 give "+0", while
// "24" stays. Writing the sign even for zero matters, since without it the next call would refuse
// the parameter.
bool EffectTextSettingControl::adjustTagNumber(std::wstring& parameter, int64_t delta) {
    if (parameter.empty() || (parameter[0] != L'+' && parameter[0] != L'-')) return false;
    int64_t value = 0;
    if (!Effect::tryParseWholeInt(System::toUtf8(parameter), value)) return false;
    // The sum is formed in 64 bits, so a result outside the 32-bit range can be seen and refused;
    // the parameter then keeps its old value.
    const int64_t next = value + delta;
    if (next < INT32_MIN || next > INT32_MAX) return false;  // never wraps around
    parameter = (next >= 0 ? L"+" : L"") + std::to_wstring(next);
    return true;
}

// Puts the deltas into a tag before the selection and their negatives into one after it. With
// "abc" selected, type "p" and deltas 1 and 0, the text becomes "<p+1,+0>abc<p-1,+0>". A second
// call finds both tags and makes them +2 and -2, so no new pair is added.
void EffectTextSettingControl::wrapSelection(wchar_t type, const std::wstring& blank, const std::vector<int64_t>& deltas) {
    if (!hasSelection()) return;
    int32_t start = selectStart, end = selectEnd;
    // A tag is reused only if it touches the selection; otherwise a blank one is inserted there.
    int32_t before = tagStartBefore(text, start, type);
    if (before < 0) {
        text.insert(size_t(start), blank);
        before = start;
        // The new tag pushes the selected text to the right, so both ends move by its length. In
        // the example above 0 to 3 becomes 8 to 11.
        start += int32_t(blank.size()), end += int32_t(blank.size());
    }
    int32_t afterEnd = tagEndAfter(text, end, type);
    if (afterEnd < 0) {
        text.insert(size_t(end), blank);
        afterEnd = end + int32_t(blank.size());
    }
    std::vector<int64_t> negated;
    for (int64_t d : deltas) negated.push_back(-d);
    // The rear tag is rewritten first, because a change of its length leaves the offsets of the
    // front tag and the selection valid.
    const std::wstring after = adjustedTag(text.substr(size_t(end), size_t(afterEnd - end)), negated);
    text.replace(size_t(end), size_t(afterEnd - end), after);
    const std::wstring head = adjustedTag(text.substr(size_t(before), size_t(start - before)), deltas);
    text.replace(size_t(before), size_t(start - before), head);
    // The front tag can change its length, as from "+9" to "+10", and the selection then moves by
    // the difference to cover the same text.
    const int32_t shift = int32_t(head.size()) - (start - before);
    selectStart = start + shift, selectEnd = end + shift;
    caret = anchor = selectStart;
    afterInsertion();
}

void EffectTextSettingControl::movePositionTag(int32_t dx, int32_t dy) { wrapSelection(L'p', L"<p+0,+0>", {dx, dy}); }

// Only the first parameter gets a delta, so a font name in the second one stays.
void EffectTextSettingControl::changeSizeTag(int32_t d) { wrapSelection(L's', L"<s+0>", {d}); }

// Returns true for keys it consumes and false for those left to the editor. The tag keys count as
// consumed even without a selection, when wrapSelection changes nothing.
bool EffectTextSettingControl::handleKey(UINT key) {
    if (!target_) return false;
    bool handled = true;
    if (ctrlHeld() && key == VK_SPACE) {
        const TagSpan tag = findTagAround(caret);
        // The first two parameters of "#" take colours; the first of "@" and the second of "s"
        // take a font. Anywhere else, also outside a tag where the type is 0, the word list opens.
        if (tag.type == L'#' && (tag.parameter == 0 || tag.parameter == 1)) showColorMenuForTag(tag);
        else if ((tag.type == L'@' && tag.parameter == 0) || (tag.type == L's' && tag.parameter == 1))
            showFontMenuForTag(tag);
        else showWordMenu();
    } else if (ctrlHeld() && (key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN)) {
        movePositionTag(key == VK_LEFT ? -1 : key == VK_RIGHT ? 1 : 0, key == VK_UP ? -1 : key == VK_DOWN ? 1 : 0);
    } else if (ctrlHeld() && (key == VK_ADD || key == VK_SUBTRACT)) {
        // These are the plus and minus keys of the numeric keypad.
        changeSizeTag(key == VK_ADD ? 1 : -1);
    } else {
        auto* shortcut = System::Singleton<Window::Shortcut>::instance();
        auto* undo = System::Singleton<Undo::UndoService>::instance();
        // Without the shortcut table the command is 0, which matches neither code, and the key
        // goes on to the editor.
        const int32_t command = shortcut ? shortcut->getKeyCommand(key) : 0;
        if ((command != kUndoCode && command != kRedoCode) || !undo) return false;
        if (command == kUndoCode) undo->undoText(target_.item);
        else undo->redoText(target_.item);
        // The text is read back from the item and not committed here, as a commit would record the
        // undo itself as a new step.
        text = target_.item->text;
        updateText();
        updateScroll();
        repaint();
    }
    // Removes the character messages of the consumed key, so that it does not also type into the
    // text.
    if (handled) Window::Shortcut::discardCharMessages();
    return handled;
}

// Only the first file decides, both here and in the drop; further files are ignored.
bool EffectTextSettingControl::procFileDragOver(int32_t, int32_t, Window::DropRecord& drop) {
    if (!target_ || drop.files.empty() || System::FileName::getExtension(drop.files.front()) != L"txt") return false;
    // Moves the tip down by the height of a cursor, so that the pointer does not cover it.
    POINT p{drop.x, drop.y + GetSystemMetrics(SM_CYCURSOR)};
    Window::ToolTips::show(p, L"テキストを追加", 0);
    drop.accepted = true;
    return true;
}

bool EffectTextSettingControl::procFileDrop(int32_t, int32_t, Window::DropRecord& drop) {
    Window::ToolTips::hide();
    if (!target_ || drop.files.empty() || System::FileName::getExtension(drop.files.front()) != L"txt") return false;
    std::wstring loaded;
    if (!Effect::TextInput::loadTextFile(drop.files.front(), loaded)) {
        Dialog::postError(L"ファイルの読み込みに失敗しました");
        // The drop counts as handled although the text is unchanged; the error message is the only
        // result.
        return true;
    }
    // The old selection is dropped, not replaced: the file's text goes in at the caret and then
    // becomes the selection.
    selectStart = selectEnd = 0;
    text.insert(size_t(caret), loaded);
    selectStart = caret, selectEnd = caret + int32_t(loaded.size());
    afterInsertion();
    return true;
}

void EffectTextSettingControl::procFileDragLeave() { Window::ToolTips::hide(); }

// ---- window

EffectTextSettingComponent::EffectTextSettingComponent()
    : WindowClientRenderTarget(kTitle, "setting.text", Window::defaultLayout(System::Table::ToolWindow::TextSetting),
                               Window::defaultDetachMode(System::Table::ToolWindow::TextSetting)),
      itemHeight_(Setting::settingItemHeight), container_(this, priority() + 1, area_, area_) {
    // The field is registered before the load, which can only fill settings it knows.
    config_.add("ShowWindowFocusTextObject", &showWindowFocusTextObject, 0);
    config_.loadUser();
    layout_ = std::make_unique<Control::LayoutControl>(container_, 0, 0, 0, 0);
    title_ = std::make_unique<WindowTitleControl>(*layout_, 0, itemHeight_, kTitle, nullptr, false);
    title_->addCloseButton(*this);
    editor_ = std::make_unique<EffectTextSettingControl>(*layout_);
    scrollBar_ = std::make_unique<Control::EditScrollBarControl>(*layout_, *editor_, -Setting::scrollBarSize,
                                                                 Setting::scrollBarSize);
    acceptsWheel = true;  // the wheel anywhere in the window scrolls the text
    if (Event::EventService* events = eventService()) {
        events->focusObjectChanged.add(eventOwner(), [this](std::shared_ptr<Edit::Object> o) { objectFocused(o); });
        // A scene change can bring another focused object, so the target is chosen again.
        events->sceneChanged.add(eventOwner(), [this](int) { objectFocused(focusedObject()); });
    }
    // Ownership is taken before the hooks are replaced, so an older window that is destroyed later
    // does not clear the new ones.
    textHooksOwner = this;
    auto& hooks = Edit::UpdateSection::windowHooks();
    // The hooks that capture this window must not outlive it; the destructor clears them while it
    // is still the owner.
    hooks.textWindow = [this] { editor_->refresh(); };
    hooks.holdsText = [](const std::shared_ptr<Edit::Object>& object) { return bool(getTextItem(object)); };
    hooks.editText = [this](const std::shared_ptr<Edit::Object>& object) { editText(object); };
    // Needs all the child controls, so it comes last.
    procMove();
}

EffectTextSettingComponent::~EffectTextSettingComponent() {
    if (textHooksOwner == this) {
        textHooksOwner = nullptr;
        auto& hooks = Edit::UpdateSection::windowHooks();
        hooks.textWindow = nullptr;
        hooks.holdsText = nullptr;
        hooks.editText = nullptr;
    }
    // The scroll bar was built on the editor, and all three controls on the layout, so each goes
    // before what it refers to.
    scrollBar_.reset();
    editor_.reset();
    title_.reset();
    layout_.reset();
}

// Looks at the first effect alone: a text effect further down the chain does not count. Of several
// text items the first is taken.
TextTarget EffectTextSettingComponent::getTextItem(const std::shared_ptr<Edit::Object>& object) {
    if (!object || object->effects.empty()) return {};
    const auto& effect = object->effects.front();
    if (effect->name != Effect::TextInput::kName) return {};  // the registered name, by identity
    for (Effect::EffectItem* item : effect->items)
        if (item->type == Effect::kItemText) return {object, effect, &item->to<Effect::EffectItemText>()};
    return {};
}

std::shared_ptr<Edit::Object> EffectTextSettingComponent::focusedObject() const {
    Edit::EditService* edit = editService();
    return edit && edit->currentScene ? edit->currentScene->focus : nullptr;
}

void EffectTextSettingComponent::selectTargetFromObject(const std::shared_ptr<Edit::Object>& object) {
    // A hidden window has no target, so the editor holds no item while it cannot be seen.
    const TextTarget target = isHidden() ? TextTarget{} : getTextItem(object);
    if (target) editor_->setTarget(target);
    else editor_->clearTarget();
    if (editor_->target()) title_->setTitle(kTitle);
    else title_->updateTitle();
}

// With the option set, a hidden window opens for a text object and leaves the target to
// setVisible, which takes the focused object when the window is shown. In other cases the target
// follows the focus, and an object without text clears it.
void EffectTextSettingComponent::objectFocused(const std::shared_ptr<Edit::Object>& object) {
    if (isHidden() && showWindowFocusTextObject && getTextItem(object)) {
        showInLayout();
        return;
    }
    selectTargetFromObject(object);
}

void EffectTextSettingComponent::editText(const std::shared_ptr<Edit::Object>& object) {
    // Showing comes first, since selectTargetFromObject gives a hidden window no target.
    showInLayout();
    selectTargetFromObject(object);
    MSG msg;
    // Discards the key and character messages already waiting in this thread's queue, so that keys
    // pressed before editing starts do not end up in the text.
    while (PeekMessageW(&msg, nullptr, WM_KEYDOWN, WM_UNICHAR, PM_REMOVE)) {
    }
    if (editor_->target()) editor_->focusWithCaret();
}

void EffectTextSettingComponent::procMove() {
    const Window::Rect& r = rect();
    area_ = {r.x, r.y, std::max(r.w, 0), std::max(r.h, 0)};
    const int32_t bar = Setting::scrollBarSize;
    layout_->setLayoutSpec(0, 0, 0, 0);
    title_->setLayoutSpec(0, 0, 0, itemHeight_);
    // With negative values counted from the far edge, editor and scroll bar meet and keep a margin
    // of 8. For a window 300 wide and a bar of 12 the editor covers 8 to 280 and the bar 280 to
    // 292.
    editor_->setLayoutSpec(8, itemHeight_ + 8, -(16 + bar), -(itemHeight_ + 16));
    scrollBar_->setLayoutSpec(-(8 + bar), itemHeight_ + 8, bar, -(itemHeight_ + 16));
    // The children get their rectangles here; the text, its scroll position and then the bar are
    // updated afterwards because they depend on them.
    container_.updateChildLayout();
    title_->procMove();
    editor_->updateText();
    editor_->updateScroll();
    scrollBar_->updateLayout();
}

void EffectTextSettingComponent::procPaint() {
    if (isHidden() || rect().w <= 0 || rect().h <= 0) return;
    // The drawing calls below run within this scope; if it cannot be entered nothing is painted.
    Media::RenderTarget::Scope scope(drawing());
    if (!scope) return;
    const Window::Rect& r = rect();
    // "Grouping" is translucent: laid on the background, never on what the area showed before
    // (the window it replaced, or this window's last picture).
    drawing().fillRect(brushes().brush("Background"), float(r.x), float(r.y), float(r.w), float(r.h));
    drawing().fillRect(brushes().brush("Grouping"), float(r.x), float(r.y), float(r.w), float(r.h));
    title_->procPaint();
    editor_->procPaint();
    scrollBar_->procPaint();
}

void EffectTextSettingComponent::procMouseWheel(int32_t x, int32_t y, int32_t delta) {
    editor_->procMouseWheel(x, y, delta);
}

// The inner block ends the life of the submenu object before the base class adds its own entries.
void EffectTextSettingComponent::buildContextMenu(Window::PopupMenu& menu) {
    {
        Window::MenuBase options(menu, L"オプション");
        Window::MenuItem item = options.insertItem(L"テキストオブジェクトのフォーカス時にウィンドウを表示",
                                                   [this] { showWindowFocusTextObject = showWindowFocusTextObject ? 0 : 1; });
        // The mark shows the setting at the time the menu is built; choosing the entry switches it
        // between 0 and 1.
        if (showWindowFocusTextObject) CheckMenuItem(item.menu, item.id, MF_BYCOMMAND | MF_CHECKED);
    }
    WindowClient::buildContextMenu(menu);
}

void EffectTextSettingComponent::setVisible(bool visible) {
    // The base class goes first, because selectTargetFromObject asks isHidden. Hiding clears the
    // target, and procPaint then returns without drawing.
    WindowClient::setVisible(visible);
    procMove();
    if (visible) selectTargetFromObject(focusedObject());
    else editor_->clearTarget();
    procPaint();
}

Window::WindowClient* EffectTextSettingComponent::recreateClient() {
    config_.save();  // the new one starts from the settings this one holds
    System::Singleton<EffectTextSettingComponent>::recreateInstance();
    // Asks the singleton for the new window; this object has been replaced by then, so its members
    // must not be used here.
    return System::Singleton<EffectTextSettingComponent>::instance();
}

}  // namespace Component
