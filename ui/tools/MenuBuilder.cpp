/*
 * Turns lists of registered entries into menu items through two loops. insertEntries sorts the
 * entries into submenus by their translated path, while insertSwitchEntries puts those with one
 * given raw label straight into the menu. The public builders differ in the list they fetch, the
 * action they bind and the test that finds the entry in use. Actions that change an object go
 * through runAdd, which turns an exception into a dialog. Items keep a plain pointer to their
 * entry, so the lists' entries have to outlive the menu.
 */
#include "ui/tools/MenuBuilder.h"

#include <vector>

#include "core/Dialog.h"
#include "core/Singleton.h"
#include "core/TranslateService.h"
#include "effect/EffectDefine.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectService.h"
#include "effect/Palette.h"
#include "media/FontManager.h"
#include "project/Object.h"

namespace Menu {

namespace {

constexpr int32_t kListFilter = 201, kListFilterObjectFilter = 203;

void setRadioCheckByPosition(HMENU menu, int position, bool checked) {
    // The type is read before it is written back, so the radio flag joins the flags already set
    // instead of replacing them. The entry is addressed by position because one that opens a
    // submenu is found by its place, not by a command id.
    MENUITEMINFOW info{sizeof info, MIIM_FTYPE};
    GetMenuItemInfoW(menu, UINT(position), TRUE, &info);
    info.fType |= MFT_RADIOCHECK;
    SetMenuItemInfoW(menu, UINT(position), TRUE, &info);
    CheckMenuItem(menu, UINT(position), MF_BYPOSITION | (checked ? MF_CHECKED : MF_UNCHECKED));
}

// The item and, when its submenu stands directly in the root, that submenu's entry too.
void markInUse(Window::MenuBase& root, Window::MenuBase& target, const Window::MenuItem& item) {
    Window::MenuBase::setRadioCheckType(item);
    CheckMenuItem(item.menu, item.id, MF_BYCOMMAND | MF_CHECKED);
    // An item placed straight in the root has no submenu entry to mark.
    if (&target == &root) return;
    const int position = root.findSubMenuPosition(target.handle());
    // For the path "A" the entry A is marked as well. For "A\B" the target is B, which the root
    // does not hold directly, so the position is negative and only the item gets its mark.
    if (position >= 0) setRadioCheckByPosition(root.handle(), position, true);
}

// An add command that fails has left the model as it was (its update section put it back):
// the user is told and the program goes on.
template <class F>
void runAdd(F&& add) {
    // Covers exceptions derived from std::exception; anything else passes on to the caller.
    try {
        add();
    } catch (const std::exception& e) {
        Dialog::showFailure(e);
    }
}

// The common loop: visible entries that pass the test, each into the menu of its path.
template <class Define, class Accept, class Action, class InUse>
void insertEntries(Window::MenuBase& root, const std::vector<Define*>& list, Accept accept, Action action,
                   InUse inUse) {
    // The map starts empty on each call, so submenus are shared among the entries of this list but
    // not with submenus that an earlier call put into the same root.
    SubMenuMap subMenus;
    for (Define* define : list) {
        if (define->hide || !accept(*define)) continue;
        Window::MenuBase& target = insertMenuPath(getMenuLabel(*define), root, subMenus);
        // The item takes its own copy of the action, since it is chosen after this loop and its
        // parameters are gone.
        const Window::MenuItem item = target.insertItem(define->getDisplayName(), [action, define] { action(*define); });
        if (inUse(*define)) markInUse(root, target, item);
    }
}

// Items straight into the menu, every one with the radio look, checked exactly where in use.
template <class Define, class Action, class InUse>
void insertSwitchEntries(Window::MenuBase& menu, const std::vector<Define*>& list, const std::wstring& label,
                         Action action, InUse inUse) {
    for (Define* define : list) {
        // Compares the raw label, not the translated one from getMenuLabel, so the choice does not
        // depend on the language.
        if (define->hide || define->label != label) continue;
        const Window::MenuItem item = menu.insertItem(define->getDisplayName(), [action, define] { action(*define); });
        Window::MenuBase::setRadioCheckType(item);
        CheckMenuItem(item.menu, item.id, MF_BYCOMMAND | (inUse(*define) ? MF_CHECKED : MF_UNCHECKED));
    }
}

// The switch entries of one kind for the current effect: its media, its own entry's raw label.
void insertSwitchKind(Window::MenuBase& menu, const std::shared_ptr<Edit::Object>& object,
                      const Effect::EffectBase& current, int32_t kind) {
    auto& registry = Effect::EffectService::current();
    // The label comes from the registry entry found by name, as the effect itself is used here
    // only for its name and media.
    const std::wstring label = registry.findEffect(current.name).label;
    insertSwitchEntries(
        menu, registry.getMenuDefineList(kind, current.media), label,
        [object](Effect::EffectMenuDefine& define) { runAdd([&] { define.addToObject(object, nullptr, false); }); },
        [&current](const Effect::EffectMenuDefine& define) { return define.isSameEffect(current); });
}

bool startsAsFilterObject(const Edit::Object& object) {
    // The empty test comes first, since front() on an empty chain is undefined.
    return !object.effects.empty() && std::wstring_view(object.effects.front()->name) == L"フィルタオブジェクト";
}

}  // namespace

std::wstring getMenuLabel(const MenuDefineBase& entry) {
    auto* translate = System::Singleton<Translate::TranslateService>::instance();
    // Without an active language file or a service the raw label is the path.
    if (!Translate::active || !translate) return entry.label;
    return translate->menu().translate(entry.label);
}

// Walks the path one segment at a time and looks each prefix up in the map. "A\B" first finds or
// makes "A" under the root, then "A\B" under A. The key is the whole prefix, so a B under A and a
// B under C stay two submenus.
Window::MenuBase& insertMenuPath(const std::wstring& path, Window::MenuBase& root, SubMenuMap& subMenus) {
    if (path.empty()) return root;
    Window::MenuBase* current = &root;
    std::wstring accumulated;
    size_t begin = 0;
    for (;;) {
        const size_t end = path.find(L'\\', begin);
        // A trailing backslash is allowed: for "A\" begin then equals the length, and substr
        // returns an empty segment instead of throwing.
        const std::wstring segment = path.substr(begin, end == std::wstring::npos ? std::wstring::npos : end - begin);
        if (begin) accumulated += L'\\';
        accumulated += segment;
        auto found = subMenus.find(accumulated);
        if (found == subMenus.end())
            found = subMenus.emplace(accumulated, std::make_unique<Window::MenuBase>(*current, segment)).first;
        // The map owns the submenu through a unique_ptr, so this pointer stays valid when later
        // insertions rehash the table.
        current = found->second.get();
        if (end == std::wstring::npos) return *current;
        begin = end + 1;
    }
}

void insertObjectMenu(Window::MenuBase& menu, int32_t layer, int32_t frame, int32_t listCode) {
    const bool asFilterObject = listCode == 202;
    // Nothing is marked, as the items make a new object and there is no current entry to compare
    // with.
    insertEntries(
        menu, Effect::EffectService::current().getMenuDefineList(listCode, Effect::kMediaAny),
        [](const Effect::EffectMenuDefine&) { return true; },
        [layer, frame, asFilterObject](Effect::EffectMenuDefine& define) {
            runAdd([&] { define.createObject(layer, frame, asFilterObject); });
        },
        [](const Effect::EffectMenuDefine&) { return false; });
}

void insertFilterEffectMenu(Window::MenuBase& menu, const std::shared_ptr<Edit::Object>& object, int32_t listCode,
                            int32_t media, const Effect::EffectBase* reference) {
    // Stays null for other list codes and for chains that do not begin with an input, and then no
    // entry is marked. With the chain input, output, filter, the input list marks element 0 and
    // the output list element 1; an input standing alone has no output to mark.
    const Effect::EffectBase* inUse = nullptr;
    const auto& chain = object->effects;
    const bool startsWithInput = !chain.empty() && chain.front()->kind == Effect::kKindInput;
    if (listCode == Effect::kKindInput && startsWithInput) inUse = chain.front().get();
    if (listCode == Effect::kKindOutput && startsWithInput && chain.size() >= 2) inUse = chain[1].get();
    insertEntries(
        menu, Effect::EffectService::current().getMenuDefineList(listCode, media),
        [](const Effect::EffectMenuDefine&) { return true; },
        [object, reference](Effect::EffectMenuDefine& define) {
            runAdd([&] { define.addToObject(object, reference, false); });
        },
        [inUse](const Effect::EffectMenuDefine& define) { return inUse && define.isSameEffect(*inUse); });
}

void insertSameLabelEffectMenu(Window::MenuBase& menu, const std::shared_ptr<Edit::Object>& object,
                               const Effect::EffectBase& filter) {
    auto& registry = Effect::EffectService::current();
    // Objects led by the filter object effect draw on a different list from the others, so the
    // choice rests on the chain's first effect and not on the filter being replaced.
    const int32_t code = startsAsFilterObject(*object) ? kListFilterObjectFilter : kListFilter;
    const std::wstring label = registry.findEffect(filter.name).label;
    const Effect::EffectBase* reference = &filter;
    insertSwitchEntries(
        menu, registry.getMenuDefineList(code, filter.media), label,
        [object, reference](Effect::EffectMenuDefine& define) {
            // The final true sets this call apart from the other addToObject calls here: the
            // chosen filter takes the reference's place.
            runAdd([&] { define.addToObject(object, reference, true); });
        },
        [reference](const Effect::EffectMenuDefine& define) { return define.isSameEffect(*reference); });
}

void insertSwitchInputMenu(Window::MenuBase& menu, const std::shared_ptr<Edit::Object>& object,
                           const Effect::EffectBase& input, const Effect::EffectBase* output) {
    insertSwitchKind(menu, object, input, Effect::kKindInput);
    // Without an output the menu ends after the inputs, with no separator left hanging.
    if (!output) return;
    menu.insertSeparator();
    insertSwitchKind(menu, object, *output, Effect::kKindOutput);
}

void insertSwitchControlMenu(Window::MenuBase& menu, const std::shared_ptr<Edit::Object>& object,
                             const Effect::EffectBase& control) {
    insertSwitchKind(menu, object, control, Effect::kKindControl);
}

void insertMovementMenu(Window::MenuBase& menu, const Effect::EffectItemNumber& item,
                        std::function<void(Effect::MovementDefine&)> chosen) {
    const Effect::MovementBase* current = item.movement;
    auto adjust = item.extraMovements;
    insertEntries(
        menu, Effect::EffectService::current().getMovementMenuList(adjust),
        [](const Effect::MovementDefine&) { return true; }, chosen,
        [current](const Effect::MovementDefine& define) { return define.movement.get() == current; });
}

void insertPresetColorMenu(Window::MenuBase& menu, std::function<void(Effect::PresetColorDefine&)> chosen) {
    // The caller's function is bound as it is, without runAdd, so its exceptions are the caller's
    // to handle; the same goes for movements and fonts.
    insertEntries(
        menu, Effect::EffectService::current().palettes().getPresetColorDefineList(),
        [](const Effect::PresetColorDefine&) { return true; }, chosen,
        [](const Effect::PresetColorDefine&) { return false; });
}

void insertFontMenu(Window::MenuBase& menu, std::function<void(Media::FontDefine&)> chosen,
                    const std::wstring& currentFont) {
    // The reference to currentFont is read only during this call, so a temporary string will do.
    insertEntries(
        menu, Media::FontManager::Get().getFontMenuList(), [](const Media::FontDefine&) { return true; }, chosen,
        [&currentFont](const Media::FontDefine& define) { return define.name == currentFont; });
}

}  // namespace Menu
