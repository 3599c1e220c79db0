/*
 * Implements the rows that hold a path: a file, a folder, or a medium that is either a file or a
 * scene. The shared base builds the label button and the name box, and each derived constructor
 * supplies what clearing does and when there is something to clear. Choosing, clearing and setting
 * a scene all go through commitPath, which stores the new value inside an edit of the shown
 * object, notifies the effect and then has the row read its item again. The rows keep no copy of
 * the value: the item is the one source, and reloadValue turns it into text.
 */
#include "ui/setting/items/EffectItemFileControl.h"

#include "core/Dialog.h"
#include "core/FileName.h"
#include "core/Singleton.h"
#include "core/TranslateService.h"
#include "effect/EffectBase.h"
#include "plugin/InputService.h"
#include "project/EditService.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "project/UndoService.h"
#include "project/UpdateSection.h"
#include "ui/setting/SettingComponent.h"
#include "ui/setting/panel/EffectSetting.h"
#include "window/WindowMenu.h"

namespace Component {

namespace {

Edit::EditService& editService() { return *System::Singleton<Edit::EditService>::instance(); }

// Returns a reference, so the fallback is a static string that outlives the call; without an input
// service the filter is empty.
const std::wstring& inputFilter(bool video) {
    static const std::wstring none;
    auto* input = System::Singleton<Plugin::InputService>::instance();
    if (!input) return none;
    return video ? input->videoFilter() : input->imageFilter();
}

}  // namespace

// ---- shared parts

EffectItemPathControl::EffectItemPathControl(EffectSetting& panel, std::shared_ptr<Effect::EffectBase> effect)
    : EffectItemBaseControl(panel, std::move(effect), settingWindow().itemHeight() + 2) {}

// The parts were built on the base's inner_, so they go before it, the last one made first.
EffectItemPathControl::~EffectItemPathControl() {
    name_.reset();
    label_.reset();
}

// Called from the derived constructors and not from this class's own, because both callbacks read
// the item reference that belongs to the derived class.
void EffectItemPathControl::addPathParts(std::function<void()> cleared, std::function<bool()> hasValue) {
    label_ = std::make_unique<Control::TextIconButtonControl>(inner_, 0, 0, headerWidth_, 0, labelText());
    addPart(*label_);
    name_ = std::make_unique<Control::TextClearButtonControl>(inner_, headerWidth_ + margin_, 0, 0, 0);
    name_->clearFunction = [cleared](Control::TextClearButtonControl&) { cleared(); };
    // An effect that asked for item events hears of the mouse resting on the name too.
    name_->hoverFunction = [this](Control::TextClearButtonControl&) {
        // Tested when the hover happens, so the action may be set after the row was built.
        if (hoverAction) hoverAction();
    };
    name_->showPredicate = [hasValue](Control::TextClearButtonControl&) { return hasValue(); };
    // The selected effect is compared when the brush is asked for, so a change of selection needs
    // a repaint but no new row.
    name_->backgroundFunction = [this] {
        return brush(settingWindow().selectedEffect == effect_.get() ? "GroupingSelect" : "Grouping");
    };
    addPart(*name_);
}

// Falls back to the untranslated text when translation is off or its service does not exist.
std::wstring EffectItemPathControl::notSelected() {
    auto* translate = System::Singleton<Translate::TranslateService>::instance();
    if (!Translate::active || !translate) return L"未選択";
    return translate->translate(L"未選択", L"Name");
}

// For C:\img\a.png the last backslash is at index 6, so the box shows the text from index 7,
// a.png. A path without a backslash is shown whole.
void EffectItemPathControl::showPath(const std::wstring& path, const std::wstring& empty) {
    const size_t slash = path.find_last_of(L'\\');
    name_->text = path.empty() ? empty : slash == std::wstring::npos ? path : path.substr(slash + 1);
    repaint();
}

// The store comes before the notification so that the effect sees the new value. When
// commitOnShown returns false the box keeps its text; otherwise the virtual reloadValue lets each
// kind of row show its own item.
void EffectItemPathControl::commitPath(const std::function<void()>& store) {
    if (commitOnShown([&](Edit::UpdateSection& section) {
            store();
            effect_->notifyItemChange(section, object(), effect_, *getItem());
        }))
        reloadValue();
}

// ---- file

EffectItemFileControl::EffectItemFileControl(EffectSetting& panel, std::shared_ptr<Effect::EffectBase> effect,
                                             Effect::EffectItem& item)
    : EffectItemPathControlOf(panel, std::move(effect), item) {
    // Clearing takes the same way as choosing, with an empty path, so it is undone in the same
    // manner.
    addPathParts([this] { updateFile(L""); }, [this] { return !item_.path.empty(); });
    label_->clickFunction = [this](Control::ButtonControl&) {
        // The dialog works on a copy that starts at the current path; the item itself changes only
        // through updateFile, once the dialog has returned true.
        std::wstring path = item_.path;
        if (Dialog::selectOpenFile(path, item_.filter ? item_.filter : L"")) updateFile(path);
    };
    // Has to follow addPathParts, since showing the path writes into the name box made there.
    reloadValue();
}

// An item may bring its own text for the empty state, which is translated under the effect's name;
// the general text is used otherwise.
void EffectItemFileControl::reloadValue() {
    showPath(item_.path, item_.emptyText ? Effect::translatedEffectText(item_.emptyText, effect_->name) : notSelected());
}

// The base gets the caption with an empty action, as the real one is bound to the icon's click
// below and the label's own click stays as it was.
void EffectItemFileControl::setItemButton(const std::wstring& caption, std::function<void()> action) {
    EffectItemBaseControl::setItemButton(caption, {});
    constexpr size_t kSettingsBitmap = 16;  // image resource 154 in the window's bitmap list
    label_->iconToolTip = caption;
    // An empty std::function throws when called, hence the test inside the handler.
    label_->iconClickFunction = [action = std::move(action)](Control::TextIconButtonControl&) {
        if (action) action();
    };
    label_->setIconBitmap(bitmaps().bitmap(kSettingsBitmap));
    label_->repaint();
}

void EffectItemFileControl::updateFile(const std::wstring& path) {
    commitPath([&] { item_.path = System::FileName::expanded(path); });
}

// ---- folder

EffectItemFolderControl::EffectItemFolderControl(EffectSetting& panel, std::shared_ptr<Effect::EffectBase> effect,
                                                 Effect::EffectItem& item)
    : EffectItemPathControlOf(panel, std::move(effect), item) {
    addPathParts([this] { setFolder(L""); }, [this] { return !item_.path.empty(); });
    label_->clickFunction = [this](Control::ButtonControl&) {
        std::wstring path = item_.path;
        if (Dialog::selectFolder(path)) setFolder(path);
    };
    reloadValue();
}

void EffectItemFolderControl::reloadValue() { showPath(item_.path, notSelected()); }

// This does not override updateFile, so a path passed to that virtual method reaches the inherited
// version and not this one.
void EffectItemFolderControl::setFolder(const std::wstring& path) {
    commitPath([&] { item_.path = System::FileName::expanded(path); });
}

// ---- medium: an image, a video or a scene

EffectItemMediaFileControl::EffectItemMediaFileControl(EffectSetting& panel, std::shared_ptr<Effect::EffectBase> effect,
                                                       Effect::EffectItem& item)
    : EffectItemPathControlOf(panel, std::move(effect), item) {
    // Scene 0 is a valid choice and -1 stands for none, so the test is for zero or more.
    addPathParts([this] { updateFile(L""); }, [this] { return !item_.path.empty() || item_.scene >= 0; });
    label_->toolTip = L"ファイル・シーンから選択";
    label_->clickFunction = [this](Control::ButtonControl&) {
        Window::PopupMenu menu;
        buildSourceMenu(menu);
        menu.show();
    };
    reloadValue();
}

// The scene's name is passed as the text for an empty path. That works because updateFile and
// setScene each reset the other's field, so a path and a scene are not set together by this row. A
// scene without a name shows its default one.
void EffectItemMediaFileControl::reloadValue() {
    std::wstring empty = notSelected();
    if (item_.scene >= 0) {
        empty = editService().getSceneName(item_.scene);
        if (empty.empty()) empty = Edit::Scene::getDefaultName(item_.scene);
    }
    showPath(item_.path, empty);
}

void EffectItemMediaFileControl::updateFile(const std::wstring& path) {
    commitPath([&] {
        item_.path = System::FileName::expanded(path);
        item_.scene = -1;
        item_.frameCount = 0;
    });
}

// An id the project does not have is stored as -1; with the path cleared too, the row then reads
// as not selected.
void EffectItemMediaFileControl::setScene(int32_t id) {
    commitPath([&] {
        item_.path.clear();
        item_.scene = editService().hasScene(id) ? id : -1;
        item_.frameCount = 0;
    });
}

// The path is read when a menu entry is picked, not when the menu is built. The entries capture
// this row, so it must outlive the menu.
void EffectItemMediaFileControl::buildSourceMenu(Window::PopupMenu& menu) {
    auto choose = [this](bool video) {
        return [this, video] {
            std::wstring path = item_.path;
            if (Dialog::selectOpenFile(path, inputFilter(video))) updateFile(path);
        };
    };
    menu.insertItem(L"画像ファイルから選択", choose(false));
    menu.insertItem(L"動画ファイルから選択", choose(true));
    menu.insertSeparator();
    insertSceneMenu(menu, item_.scene, [this](int32_t id) { setScene(id); });
}

}  // namespace Component
