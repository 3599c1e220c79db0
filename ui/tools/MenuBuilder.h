#pragma once
// The popups that offer a choice among registered effects, aliases, movements, preset colours
// and fonts: each builder appends the visible entries of one list to a menu, grouped into
// submenus by each entry's menu path, in the user's order, with the entry in use marked. The
// caller owns the menu and shows it; a chosen item runs the action bound to its entry.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "core/Hash.h"
#include "window/WindowMenu.h"

namespace Edit {
class Object;
}
namespace Effect {
class EffectBase;
class EffectItemNumber;
class MovementDefine;
class PresetColorDefine;
}  // namespace Effect
namespace Media {
class FontDefine;
}

namespace Menu {

class MenuDefineBase;

// Accumulated paths ("A", "A\B", ...) to the submenus one builder call has made.
using SubMenuMap =
    std::unordered_map<std::wstring, std::unique_ptr<Window::MenuBase>, System::Fnv1aHash, std::equal_to<>>;

// The entry's "label", as a whole through the menu table while a language file is active.
std::wstring getMenuLabel(const MenuDefineBase& entry);
// The menu an entry with this path goes into, making the missing submenus at the end of their
// parents; an empty path is the root itself. Segments are kept as they are, empty ones too.
Window::MenuBase& insertMenuPath(const std::wstring& path, Window::MenuBase& root, SubMenuMap& subMenus);

// Effects and aliases that make a new object at (layer, frame); code 202 asks for filter objects.
void insertObjectMenu(Window::MenuBase& menu, int32_t layer, int32_t frame, int32_t listCode);
// Effects and aliases added to the object next to the reference (an input or output takes the
// current one's place); with code 1 or 2 the object's current input or output is marked.
void insertFilterEffectMenu(Window::MenuBase& menu, const std::shared_ptr<Edit::Object>& object, int32_t listCode,
                            int32_t media, const Effect::EffectBase* reference);
// Filters with the same raw menu path as the given one, each replacing it.
void insertSameLabelEffectMenu(Window::MenuBase& menu, const std::shared_ptr<Edit::Object>& object,
                               const Effect::EffectBase& filter);
// Inputs with the input's menu path, then (with an output) a separator and outputs likewise.
void insertSwitchInputMenu(Window::MenuBase& menu, const std::shared_ptr<Edit::Object>& object,
                           const Effect::EffectBase& input, const Effect::EffectBase* output);
// Scene-change controls (no filters accepted, filter-object flag) with the same menu path.
void insertSwitchControlMenu(Window::MenuBase& menu, const std::shared_ptr<Edit::Object>& object,
                             const Effect::EffectBase& control);
void insertMovementMenu(Window::MenuBase& menu, const Effect::EffectItemNumber& item,
                        std::function<void(Effect::MovementDefine&)> chosen);
void insertPresetColorMenu(Window::MenuBase& menu, std::function<void(Effect::PresetColorDefine&)> chosen);
// The font named exactly (case-sensitive) like currentFont is marked.
void insertFontMenu(Window::MenuBase& menu, std::function<void(Media::FontDefine&)> chosen,
                    const std::wstring& currentFont);

}  // namespace Menu
