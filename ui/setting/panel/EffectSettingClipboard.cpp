// The effect panel's clipboard, chain, defaults and menu operations.
#include <windows.h>

#include <algorithm>

#include "core/Dialog.h"
#include "core/Log.h"
#include "core/Singleton.h"
#include "effect/EffectBase.h"
#include "effect/EffectDefine.h"
#include "effect/EffectService.h"
#include "project/EditCommand.h"
#include "project/EditService.h"
#include "project/Object.h"
#include "project/UndoService.h"
#include "project/UpdateSection.h"
#include "ui/setting/SettingComponent.h"
#include "ui/setting/panel/EffectSetting.h"
#include "ui/tools/MenuBuilder.h"
#include "window/WindowMenu.h"

namespace Component {

namespace {

SettingComponent& settingWindow() { return *System::Singleton<SettingComponent>::instance(); }
Undo::UndoService& undoService() { return *System::Singleton<Undo::UndoService>::instance(); }

// A chain change of the shown object: panels rebuilt, windows refreshed, listeners told.
struct ChainSection : Edit::UpdateSection {
    // Raises the refresh flags of a chain edit and opens the undo step. An operation builds the
    // section before its first undo push and calls close() after its last change, so its pushes
    // and changes all lie between the two.
    explicit ChainSection(const std::shared_ptr<Edit::Object>& object)
        : UpdateSection(*System::Singleton<Edit::EditService>::instance()) {
        panelRebuild = timeControlWindow = colorWindow = textWindow = objectChanged = 1;
        target = object;
        undoService().begin(*this);
    }
};

// Greys an entry by its command id when `off` is true and otherwise leaves it as inserted. The
// conditions buildMenu passes mirror the early returns of the operations behind the entries.
void disable(const Window::MenuItem& item, bool off) {
    if (off) EnableMenuItem(item.menu, item.id, MF_BYCOMMAND | MF_GRAYED);
}

// Whether a filter of media m may go into an object of menu group g.
bool suits(int32_t m, int32_t g) {
    if (m == Effect::kMediaNone) return false;  // the scene change
    if (m == g || m == Effect::kMediaAny) return true;
    // A filter for both media also fits an object with picture or sound alone. With g video, m
    // video and m both pass, while m audio falls through to the last test and is refused because g
    // is not both.
    if ((g == Effect::kMediaVideo || g == Effect::kMediaAudio) && m == Effect::kMediaBoth) return true;
    return g == Effect::kMediaBoth && m != Effect::kMediaCamera;
}

// Resets an effect from its defaults and sizes it to the object's sections.
void resetFromDefaults(Edit::Object& object, Effect::EffectBase& effect) {
    auto& registry = Effect::EffectService::current();
    const Effect::EffectBase* defaults = nullptr;
    // An output's defaults may be kept with the input at the front of the chain. They count when
    // the output stored there has the same name as this effect; otherwise the effect's own
    // template is taken below.
    if (effect.kind == Effect::kKindOutput && !object.effects.empty()) {
        Effect::EffectDefine& input = registry.findEffect(object.effects.front()->name);
        // Loading comes before defaultOutput is read, because deleteDefaultSetting leaves that
        // pointer empty and clears the loaded mark.
        input.loadDefaultEffectFile();
        if (input.defaultOutput && input.defaultOutput->name == effect.name) defaults = input.defaultOutput.get();
    }
    Effect::EffectDefine& own = registry.findEffect(effect.name);
    if (!defaults) {
        own.loadDefaultEffectFile();
        defaults = own.templateEffect.get();
    }
    effect.setItemData(*defaults);
    // Done after the copy: the defaults need not have as many sections as this object, and copying
    // later could bring their count back.
    Edit::EffectManager::setNumberItemsSection(effect.items, object.sectionCount());
}

}  // namespace

// Makes a new instance from the define registered under the effect's name and copies the item
// data; the three flags are carried over one by one. The result is a separate instance, unlike the
// entries of effectsFromHere, which are the panels' own effects.
std::shared_ptr<Effect::EffectBase> EffectSetting::copyOf(const Effect::EffectBase& effect) {
    auto copy = Effect::EffectService::current().findEffect(effect.name).createInstance();
    copy->setItemData(effect);
    copy->displayHide = effect.displayHide;
    copy->displayLock = effect.displayLock;
    copy->disable = effect.disable;
    return copy;
}

std::vector<std::shared_ptr<Effect::EffectBase>> EffectSetting::effectsFromHere() const {
    std::vector<std::shared_ptr<Effect::EffectBase>> found;
    bool reached = false;
    for (const auto& panel : settingWindow().panels) {
        // Stays true once this panel is met: with panels A, B, C and this one B, the result is B
        // and C. If this panel is not listed, the result is empty.
        reached = reached || panel.get() == this;
        if (reached) found.push_back(panel->mainEffect());
    }
    return found;
}

void EffectSetting::cutEffect() {
    SettingComponent& w = settingWindow();
    if (!w.object || isFirst()) return;
    System::Log::info("Component::EffectSetting::cutEffect", "cut effect");
    w.clipboard = {copyOf(*main_)};
    // These local pointers keep the object and the effect alive to the end of the function, even
    // if closing the section rebuilds the panels and releases this one.
    auto object = w.object;
    auto effect = main_;
    ChainSection section(object);
    // The chain is pushed to the undo service before the removal, while the effect is still in it.
    undoService().pushObjectEffect(object);
    object->removeEffect(effect.get());
    section.close();
}

void EffectSetting::cutAfterEffect() {
    SettingComponent& w = settingWindow();
    // Were this panel not in the window's list, effectsFromHere would return nothing and the
    // assignment below would empty the clipboard.
    if (!w.object || isFirst() || !w.findPanel(main_.get())) return;
    System::Log::info("Component::EffectSetting::cutAfterEffect", "cut after effect");
    // The effects themselves are stored here, not copies as in cutEffect. pasteEffect makes its
    // effects from the defines and takes just the values from these, so one clipboard can be
    // pasted repeatedly.
    w.clipboard = effectsFromHere();
    auto object = w.object;
    auto cut = w.clipboard;
    ChainSection section(object);
    undoService().pushObjectEffect(object);
    for (const auto& effect : cut) object->removeEffect(effect.get());
    section.close();
}

void EffectSetting::copyEffect() {
    SettingComponent& w = settingWindow();
    if (!w.object || main_->kind != Effect::kKindFilter) return;
    System::Log::info("Component::EffectSetting::copyEffect", "copy effect");
    w.clipboard = {copyOf(*main_)};
}

void EffectSetting::copyAfterEffect() {
    SettingComponent& w = settingWindow();
    if (!w.object || main_->kind != Effect::kKindFilter || !w.findPanel(main_.get())) return;
    System::Log::info("Component::EffectSetting::copyAfterEffect", "copy after effect");
    // The panels' own effects: a later paste takes the values they have then.
    w.clipboard = effectsFromHere();
}

int32_t EffectSetting::objectMenuGroup(const Edit::Object& object) {
    const auto& chain = object.effects;
    if (chain.empty()) return 0;
    const auto& first = chain.front();
    // An input that can deliver both media says little about the object, so the output behind it
    // decides: an input of both with a video output gives the video group. Without a second effect
    // the input's own media is used.
    if (first->kind == Effect::kKindInput && chain.size() >= 2 && first->media == Effect::kMediaBoth)
        return chain[1]->media;
    return first->media;
}

void EffectSetting::pasteEffect(const Effect::EffectBase* anchor) {
    SettingComponent& w = settingWindow();
    if (!w.object || w.clipboard.empty()) return;
    System::Log::info("Component::EffectSetting::pasteEffect", "paste effect");
    auto object = w.object;
    const auto clipboard = w.clipboard;
    const int32_t g = objectMenuGroup(*object);
    auto& registry = Effect::EffectService::current();
    ChainSection section(object);
    undoService().pushObjectEffect(object);
    for (const auto& source : clipboard) {
        // Entries that are no filters or do not suit the object's group are skipped one by one;
        // the rest are still pasted.
        if (source->kind != Effect::kKindFilter || !suits(source->media, g)) continue;
        auto pasted = object->setEffectByDefine(registry.findEffect(source->name));
        pasted->setItemData(*source);
        Edit::EffectManager::setNumberItemsSection(pasted->items, object->sectionCount());
        // Without an anchor the effect stays where setEffectByDefine put it.
        if (!anchor) continue;
        object->moveLastEffectToTop(pasted.get(), anchor);
        // The next one goes below this one, so the clipboard order is kept.
        auto at = std::find(object->effects.begin(), object->effects.end(), pasted);
        // With X as anchor and P, Q on the clipboard, P is moved above X, and the effect after P,
        // X again, becomes the next anchor. Q then lands between P and X. If nothing follows, the
        // anchor becomes null and later entries are not moved.
        anchor = at != object->effects.end() && at + 1 != object->effects.end() ? (at + 1)->get() : nullptr;
    }
    object->setOutputEffectByInput();
    section.close();
}

void EffectSetting::setDefaultSetting() {
    SettingComponent& w = settingWindow();
    if (!w.object) return;
    System::Log::infoW("Component::EffectSetting::setDefaultSetting", L"initialize effect [%s]", main_->name);
    // Held locally for the same reason as in cutEffect: the panel may not outlast the section.
    auto object = w.object;
    auto main = main_;
    auto second = second_;
    ChainSection section(object);
    undoService().pushEffectUpdate(main);
    resetFromDefaults(*object, *main);
    if (second) {
        Effect::EffectDefine& output = Effect::EffectService::current().findEffect(main->name).getOutputEffect();
        // When the output is not the one the input's define names, the chain is recorded, the
        // named output is added and `second` is read again from position 1, behind the input. The
        // reset below then works on the effect that is in the chain now.
        if (!output.isSameEffect(*second)) {
            undoService().pushObjectEffect(object);
            object->addEffectByName(output.getName());
            if (object->effects.size() >= 2) second = object->effects[1];
        }
        undoService().pushEffectUpdate(second);
        resetFromDefaults(*object, *second);
    }
    section.close();
}

void EffectSetting::saveDefaultSetting() {
    try {
        Effect::EffectDefine& define = Effect::EffectService::current().findEffect(main_->name);
        // The second argument is null for a panel with a single effect. An exception from the
        // lookup or the save ends in a dialog and does not leave the menu handler.
        define.saveDefaultEffectFile(*main_, second_.get());
    } catch (const std::exception& e) {
        Dialog::showException(e);
    }
}

void EffectSetting::deleteDefaultSetting() {
    try {
        Effect::EffectDefine& define = Effect::EffectService::current().findEffect(main_->name);
        if (!define.isSameEffect(*main_)) return;
        DeleteFileW(define.getDefaultFilePath().c_str());  // a missing file is no failure
        // The values of a newly created instance are copied into the existing template, so the
        // template object itself stays in place for whoever points to it. The shown object is not
        // touched and no undo step is made.
        auto fresh = define.templateEffect->create();
        fresh->onRegister(define);
        define.templateEffect->setItemData(*fresh);
        // Clears the loaded mark together with the stored output, so no part of the deleted
        // defaults is left in the define.
        define.defaultsLoaded = 0;
        define.defaultOutput.reset();
        define.defaultOutputDefine = nullptr;
    } catch (const std::exception& e) {
        Dialog::showException(e);
    }
}

void EffectSetting::insertAddFilterMenu(Window::MenuBase& menu, const std::shared_ptr<Edit::Object>& object,
                                        const Effect::EffectBase* anchor) {
    if (!object) return;
    // The test looks at the first effect's internal name; an empty chain counts as an ordinary
    // object.
    const bool filterObject =
        !object->effects.empty() && std::wstring_view(object->effects.front()->name) == L"フィルタオブジェクト";
    Menu::insertFilterEffectMenu(menu, object, filterObject ? 203 : 201, objectMenuGroup(*object), anchor);
}

void EffectSetting::buildMenu(Window::PopupMenu& menu) {
    SettingComponent& w = settingWindow();
    auto object = w.object;
    const bool first = isFirst();
    const bool filter = main_->kind == Effect::kKindFilter;
    {
        Window::MenuBase add(menu, L"フィルタ効果を追加");
        insertAddFilterMenu(add, object, main_.get());
    }
    // Captures the object and effect as shared pointers, so this entry does not depend on the
    // panel. The entries that capture `this` need the panel to be alive when they are chosen.
    disable(menu.insertItem(L"フィルタ効果を削除",
                            [object, effect = main_] { Edit::EditCommand::removeEffect(object, effect); }),
            first);
    menu.insertSeparator();
    disable(menu.insertItem(L"切り取り", [this] { cutEffect(); }), first);
    disable(menu.insertItem(L"コピー", [this] { copyEffect(); }), !filter);
    disable(menu.insertItem(L"貼り付け", [anchor = main_.get()] { pasteEffect(anchor); }), w.clipboard.empty());
    menu.insertSeparator();
    disable(menu.insertItem(L"以降を切り取り", [this] { cutAfterEffect(); }), first);
    disable(menu.insertItem(L"以降をコピー", [this] { copyAfterEffect(); }), !filter);
    // Switching input or output is offered on an input's panel alone; both lists are built for the
    // media of the chain's first effect.
    if (main_->kind == Effect::kKindInput && !object->effects.empty()) {
        menu.insertSeparator();
        const int32_t media = object->effects.front()->media;
        Window::MenuBase inputs(menu, L"オブジェクトの入力切替");
        Menu::insertFilterEffectMenu(inputs, object, Effect::kKindInput, media, nullptr);
        Window::MenuBase outputs(menu, L"オブジェクトの出力切替");
        Menu::insertFilterEffectMenu(outputs, object, Effect::kKindOutput, media, nullptr);
    }
    menu.insertSeparator();
    menu.insertItem(L"設定を初期化", [this] { setDefaultSetting(); });
    {
        Window::MenuBase save(menu, L"設定を保存");
        save.insertItem(L"現在の設定を初期値にする", [this] { saveDefaultSetting(); });
        save.insertSeparator();
        save.insertItem(L"初期値を標準に戻す", [this] { deleteDefaultSetting(); });
    }
    menu.insertSeparator();
    menu.insertItem(L"エイリアスを作成", [this, object] {
        // From the first panel the alias covers the whole object, from a later one just this
        // panel's main effect.
        if (isFirst() || settingWindow().panels.empty()) Edit::EditCommand::saveObjectAlias(object);
        else Edit::EditCommand::saveEffectAlias(main_);
    });
    menu.insertSeparator();
    menu.insertItem(L"全ての項目を折りたたみ/展開", [] { toggleFoldAll(); });
    menu.insertSeparator();
}

}  // namespace Component
