/*
 * Shows a colour palette as a grid of eight by eight cells and lets the user pick, copy, overwrite
 * and name the colours, and switch, create or rename palettes. The mouse position is turned into a
 * cell index, and that hovered index steers the highlight, the tooltip and the context menu. Cell
 * edits change the shared palette object in place and then go through the palette manager, which
 * saves them. Creating and renaming work on a stem built from label and name, and finish by
 * selecting that stem again. The selected palette's name is mirrored in the owning window, where
 * the palette menu looks for the entry to check.
 */
#include "ui/setting/PaletteControl.h"

#include <algorithm>
#include <cmath>

#include "core/Dialog.h"
#include "core/FileName.h"
#include "core/Log.h"
#include "core/Singleton.h"
#include "core/TranslateService.h"
#include "effect/EffectService.h"
#include "effect/Palette.h"
#include "media/RGB8.h"
#include "media/ResourceService.h"
#include "project/EditService.h"
#include "project/UpdateSection.h"
#include "ui/setting/ColorInputControl.h"
#include "ui/setting/EffectColorSettingComponent.h"
#include "ui/setting/SettingWindowMenu.h"
#include "ui/tools/MenuBuilder.h"
#include "window/DialogItems.h"
#include "window/DialogTemplate.h"
#include "window/ToolTips.h"
#include "window/WindowMenu.h"

namespace Component {
namespace {

constexpr int32_t kSide = 8;

Effect::PaletteManager& manager() { return Effect::EffectService::current().palettes(); }

std::wstring messageText(const wchar_t* text) {
    auto* translate = System::Singleton<Translate::TranslateService>::instance();
    return Translate::active && translate ? translate->message().translate(text) : text;
}

// Label "Warm" and name "Red" give "Warm.Red"; with an empty label the stem is just "Red".
std::wstring stemOf(const std::wstring& name, const std::wstring& label) {
    return label.empty() ? name : label + L"." + name;
}

// The palette file of a stem, or empty when the stem cannot name a file in the palette folder.
std::wstring pathOf(const std::wstring& stem) {
    // The exception becomes an empty path, so the dialog loops can test for it and ask again.
    try {
        return Effect::PaletteManager::palettePath(stem);
    } catch (const std::exception&) {
        return {};
    }
}

// A directory of that name counts as existing too, and a failed query reads as absent.
bool fileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A name with a label (or label folder) chosen from the existing ones; false when cancelled.
bool askNameLabel(const wchar_t* caption, const wchar_t* nameCaption, bool folder, std::wstring& name,
                  std::wstring& label, const std::vector<std::wstring>& labels) {
    // Name and label are both input and output: they fill the fields at first and are overwritten
    // just on acceptance, so after a cancel they keep their old values.
    Dialog::DialogTemplate dialog(caption);
    auto* nameField = dialog.add<Dialog::DialogItemNameText>(nameCaption, name, true);
    Dialog::DialogItemComboBox* labelField =
        folder ? static_cast<Dialog::DialogItemComboBox*>(dialog.add<Dialog::DialogItemNameFolderComboBox>(L"ラベル", label))
               : dialog.add<Dialog::DialogItemNameComboBox>(L"ラベル", label);
    labelField->choices = labels;
    if (!dialog.create()) return false;
    name = nameField->text;
    label = labelField->text;
    return true;
}

// One update section whose close refreshes the time-control window and the object listeners.
void withPresetUpdate(const std::function<void()>& change) {
    // Without an edit service there is nobody to notify, so the change runs on its own. Otherwise
    // the flags are set first, and the notifications wait until the section closes after the
    // change.
    auto* edit = System::Singleton<Edit::EditService>::instance();
    if (!edit) {
        change();
        return;
    }
    Edit::UpdateSection section(*edit);
    section.timeControlWindow = section.objectChanged = 1;
    change();
    section.close();
}

std::shared_ptr<ID2D1SolidColorBrush> solidBrush(ID2D1RenderTarget* target, const System::RGBA& c, float alpha) {
    ID2D1SolidColorBrush* brush = nullptr;
    target->CreateSolidColorBrush(D2D1::ColorF(c.r, c.g, c.b, alpha), &brush);
    // A shared_ptr with its own deleter runs it even for a null pointer, hence the check. If brush
    // creation fails, the result tests false and callers skip the drawing.
    return std::shared_ptr<ID2D1SolidColorBrush>(brush, [](ID2D1SolidColorBrush* b) {
        if (b) b->Release();
    });
}

}  // namespace

EffectColorPaletteControl::EffectColorPaletteControl(Window::WindowControl& parent, EffectColorSettingComponent& window)
    : WindowControlRenderTarget(parent, 0, 0, 1, 1), window_(window) {
    acceptsContextMenu = true;
}

EffectColorPaletteControl::~EffectColorPaletteControl() = default;

// An unknown name falls back to the first palette in the list. The window receives the name of the
// palette really chosen, not the one asked for; with no palettes at all palette_ becomes null and
// the window's name stays as it was.
void EffectColorPaletteControl::selectPalette(const std::wstring& name) {
    Effect::PaletteDefine* define = manager().findPalette(name);
    if (!define) {
        auto list = manager().getPaletteDefineList();
        if (!list.empty()) define = list.front().define;
    }
    palette_ = define ? define->palette : nullptr;
    if (palette_) window_.selectPalette = palette_->name;
}

int32_t EffectColorPaletteControl::cellAt(int32_t x, int32_t y) const {
    const Window::Rect& r = fullRect();
    if (r.w <= 0 || r.h <= 0) return -1;
    // Multiplying before dividing keeps the integer precision: at width 100, x = 12 gives 96 / 100
    // = 0 and x = 13 gives 104 / 100 = 1. The clamp brings points outside the control to the
    // nearest edge cell, so -1 is returned just for an empty area. Row 2, column 3 becomes index
    // 19.
    const int32_t column = std::clamp(x * kSide / r.w, 0, kSide - 1);
    const int32_t row = std::clamp(y * kSide / r.h, 0, kSide - 1);
    return row * kSide + column;
}

// The name line appears just for named cells. The stored components are floats and are converted
// to 8-bit values for display. An index without a colour gives an empty text.
std::wstring EffectColorPaletteControl::cellToolTip(int32_t index) const {
    if (!palette_ || index < 0 || size_t(index) >= palette_->colors.size()) return {};
    const Effect::PaletteColor& entry = palette_->colors[size_t(index)];
    std::wstring text;
    if (!entry.name.empty()) text += messageText(L"プリセット名") + L" : " + entry.name + L"\n";
    const auto split = Effect::PaletteDefine::splitName(*palette_);
    text += messageText(L"パレット") + L" : " + split.name;
    if (!split.group.empty()) text += L" (" + split.group + L")";
    const Media::RGB8 b = Media::RGB8::fromFloat(entry.color.r, entry.color.g, entry.color.b);
    text += L"\nR : " + std::to_wstring(b.r) + L"\nG : " + std::to_wstring(b.g) + L"\nB : " + std::to_wstring(b.b);
    return text;
}

void EffectColorPaletteControl::procMouseMove(int32_t x, int32_t y) {
    const int32_t index = cellAt(x, y);
    // Movement inside one cell ends here, which avoids needless repaints. Tracking is requested
    // again on entering another cell, so that the tooltip can come up there too.
    if (index == hoverIndex_) return;
    hoverIndex_ = index;
    repaint();
    trackMouseEvent();
}

void EffectColorPaletteControl::procMouseLeave() {
    // With the cell menu open the pointer leaves the control, but the cell the menu belongs to
    // should stay highlighted. showCellMenu calls this method again once the menu has closed.
    if (menuOpen_) return;
    hoverIndex_ = -1;
    repaint();
}

void EffectColorPaletteControl::procMouseHover() {
    if (hoverIndex_ < 0) return;
    POINT p{};
    GetCursorPos(&p);
    // Moves the tip down by one cursor height so that the pointer does not cover it.
    p.y += GetSystemMetrics(SM_CYCURSOR);
    Window::ToolTips::show(p, cellToolTip(hoverIndex_), 0);
}

void EffectColorPaletteControl::procLButtonDown(int32_t x, int32_t y) {
    const int32_t index = cellAt(x, y);
    if (!palette_ || index < 0 || size_t(index) >= palette_->colors.size()) return;
    window_.setColor(palette_->colors[size_t(index)].color);
    window_.applyColor();
}

void EffectColorPaletteControl::procContextMenu(int32_t x, int32_t y) {
    // The cell comes from the hover index, not from x and y, so the menu acts on the highlighted
    // cell. With no hovered cell or no palette, the window's own menu is shown.
    const int32_t index = hoverIndex_ >= 0 ? hoverIndex_ : -1;
    if (index < 0 || !palette_) {
        window_.procContextMenu(x, y);
        return;
    }
    showCellMenu(index);
}

void EffectColorPaletteControl::saveAndReload() {
    if (!palette_) return;
    manager().savePalette(*palette_);
    withPresetUpdate([] { manager().reloadPresetColor(); });
    repaint();
}

void EffectColorPaletteControl::buildCellMenu(Window::PopupMenu& menu, int32_t index) {
    if (!palette_ || index < 0 || size_t(index) >= palette_->colors.size()) return;
    // The handlers hold their own reference, so the palette stays alive even if another one is
    // selected meanwhile. They reuse the index checked above without checking it again, which
    // requires that the colour list does not shrink.
    std::shared_ptr<Effect::Palette> palette = palette_;
    const size_t i = size_t(index);
    menu.insertItem(L"現在の色を登録", [this, palette, i] {
        palette->colors[i].color = window_.color;
        saveAndReload();
    });
    menu.insertSeparator();
    menu.insertItem(L"コピー", [this, palette, i] { window_.copiedColor = palette->colors[i].color; });
    menu.insertItem(L"貼り付け", [this, palette, i] {
        palette->colors[i].color = window_.copiedColor;
        saveAndReload();
    });
    menu.insertSeparator();
    menu.insertItem(L"プリセット名を設定", [this, index] { setPresetName(index); });
    // A null name asks the manager to remove the cell's name; setPresetName uses the same call
    // with a pointer to the new one.
    Window::MenuItem clear = menu.insertItem(L"プリセット名を解除", [this, palette, i] {
        manager().updatePaletteColor(*palette, i, nullptr);
        repaint();
    });
    if (palette->colors[i].name.empty()) EnableMenuItem(clear.menu, clear.id, MF_BYCOMMAND | MF_GRAYED);
}

void EffectColorPaletteControl::showCellMenu(int32_t index) {
    // A negative index turns into a huge size_t, so this one comparison rejects it as well.
    if (!palette_ || size_t(index) >= palette_->colors.size()) return;
    Window::PopupMenu menu;
    buildCellMenu(menu, index);
    // Set before the menu opens, so that a leave event during its display keeps the highlight. The
    // callback must drop the flag before calling procMouseLeave, which would otherwise return at
    // once.
    menuOpen_ = true;
    menu.show([this] {
        menuOpen_ = false;
        procMouseLeave();
    });
}

// Starts from the cell's current name and that preset's label. An unchanged or unused name is
// accepted directly; a name that belongs to another preset needs confirmation, and declining
// returns to the dialog with the typed text kept.
void EffectColorPaletteControl::setPresetName(int32_t index) {
    if (!palette_ || index < 0 || size_t(index) >= palette_->colors.size()) return;
    std::shared_ptr<Effect::Palette> palette = palette_;
    const std::wstring current = palette->colors[size_t(index)].name;
    std::wstring name = current, label;
    if (const auto* preset = manager().findPresetColor(current)) label = preset->label;
    const std::vector<std::wstring> labels = manager().getPresetColorLabelList();
    for (;;) {
        if (!askNameLabel(L"プリセット名を設定 - 色設定", L"プリセット名", true, name, label, labels)) return;
        if (name == current || !manager().findPresetColor(name)) break;
        if (Dialog::showConfirm(messageText(L"同名のプリセットが存在しています\n変更しますか？").c_str(), false)) break;
    }
    manager().updatePaletteColor(*palette, size_t(index), &name);
    // The label can be set just after the update above, because the preset is looked up under its
    // new name.
    if (const auto* preset = manager().findPresetColor(name))
        const_cast<Effect::PresetColorDefine*>(preset)->label = label;
    repaint();
}

void EffectColorPaletteControl::createPalette() {
    std::wstring name, label;
    const std::vector<std::wstring> labels = manager().getPaletteGroupList();
    std::wstring stem, path;
    for (;;) {
        if (!askNameLabel(L"パレットを作成 - 色設定", L"パレット名", false, name, label, labels)) return;
        stem = stemOf(name, label);
        path = pathOf(stem);
        if (path.empty()) {
            Dialog::showError(L"パレットの保存に失敗しました");
            continue;
        }
        if (!fileExists(path) ||
            Dialog::showConfirm(messageText(L"同名のパレットが存在しています\n上書きしますか？").c_str(), false))
            break;
    }
    System::Log::infoW("Component::EffectColorPaletteControl::createPalette", L"create palette : %s", stem.c_str());
    std::vector<Effect::PaletteColor> colors;
    if (palette_) colors = palette_->colors;
    // The new palette starts from the colours of the current one, cut or padded to the fixed
    // count; with no current palette the entries are default ones. The names are then cleared, or
    // the copy would carry the same preset names as its source.
    colors.resize(Effect::PaletteDefine::kColorCount);
    for (auto& entry : colors) entry.name.clear();
    manager().savePalette(Effect::Palette(stem, std::move(colors)));
    // The reload has to stand between saving and selecting: selectPalette asks the manager, which
    // would not find the new stem before it and would fall back to the first palette.
    withPresetUpdate([] { manager().loadPalettes(); });
    selectPalette(stem);
}

void EffectColorPaletteControl::renamePalette() {
    if (!palette_) return;
    // A copy, because the old stem is still needed after the first of two renames.
    const std::wstring oldStem = palette_->name;
    const auto split = Effect::PaletteDefine::splitName(*palette_);
    std::wstring name = split.name, label = split.group, stem;
    const std::vector<std::wstring> labels = manager().getPaletteGroupList();
    const std::wstring oldPath = pathOf(oldStem);
    for (;;) {
        if (!askNameLabel(L"パレット名を変更", L"パレット名", false, name, label, labels)) return;
        stem = stemOf(name, label);
        const std::wstring path = pathOf(stem);
        if (path.empty()) {
            Dialog::showError(L"パレットの保存に失敗しました");
            continue;
        }
        // If both paths name the same file, as with an unchanged name or a change of case, there
        // is nothing foreign to overwrite and no question is asked.
        if (_wcsicmp(path.c_str(), oldPath.c_str()) == 0 || !fileExists(path) ||
            Dialog::showConfirm(messageText(L"同名のパレットが存在しています\n上書きしますか？").c_str(), false))
            break;
    }
    System::Log::infoW("Component::EffectColorPaletteControl::renamePalette", L"rename palette : %s", stem.c_str());
    // "Sky" to "sky" goes through "Sky~". An entirely unchanged stem fails the first test and
    // takes the single call below.
    if (stem != oldStem && _wcsicmp(stem.c_str(), oldStem.c_str()) == 0) {
        // A change of letter case only: the file system sees one name, so the move takes two steps.
        const std::wstring step = oldStem + L"~";
        manager().renamePalette(oldStem, step);
        manager().renamePalette(step, stem);
    } else {
        manager().renamePalette(oldStem, stem);
    }
    selectPalette(stem);
}

void EffectColorPaletteControl::showPaletteMenu() {
    Window::PopupMenu menu;
    buildPaletteMenu(menu);
    menu.show();
}

void EffectColorPaletteControl::buildPaletteMenu(Window::PopupMenu& menu) {
    Menu::SubMenuMap submenus;
    for (const auto& entry : manager().getPaletteDefineList()) {
        Window::MenuBase& parent = Menu::insertMenuPath(entry.group, menu, submenus);
        // The full stem is copied for the handler, since the list entry lives just for this loop,
        // and the menu text shows the short name without its group.
        const std::wstring full = entry.define->palette->name;
        Window::MenuItem item = parent.insertItem(entry.name, [this, full] {
            System::Log::infoW("Component::EffectColorPaletteControl::selectPalette", L"change palette : %s",
                               full.c_str());
            selectPalette(full);
            repaint();
        });
        Window::MenuBase::setRadioCheckType(item);
        if (full != window_.selectPalette) continue;
        CheckMenuItem(item.menu, item.id, MF_BYCOMMAND | MF_CHECKED);
        // An ungrouped palette sits in the top menu and has no submenu to mark. A group with a
        // backslash, such as "Warm\Deep", is nested, so its parent is not a direct child of this
        // menu.
        if (entry.group.empty() || entry.group.find(L'\\') != std::wstring::npos) continue;
        // The checked palette's direct submenu shows the mark too.
        const int position = menu.findSubMenuPosition(parent.handle());
        if (position < 0) continue;
        // The structure's size must be filled in for the call to accept it; the remaining members
        // start at zero. TRUE below makes the call read the number as a position instead of a
        // command id.
        MENUITEMINFOW info{sizeof info};
        info.fMask = MIIM_FTYPE | MIIM_STATE;
        info.fType = MFT_RADIOCHECK;
        info.fState = MFS_CHECKED;
        SetMenuItemInfoW(menu.handle(), UINT(position), TRUE, &info);
    }
    menu.insertSeparator();
    menu.insertItem(L"新しいパレットを作成", [this] {
        createPalette();
        repaint();
    });
    menu.insertItem(L"パレット名を変更", [this] {
        renamePalette();
        repaint();
    });
}

void EffectColorPaletteControl::procPaint() {
    DrawScope scope(*this);
    if (!scope) return;
    const int32_t w = fullRect().w, h = fullRect().h;
    Media::RenderTarget& d = drawing();
    // Translucent: over the background, so each repaint of the palette looks the same.
    d.fillRect(brush("Background"), 0, 0, float(w), float(h));
    d.fillRect(brush("Grouping"), 0, 0, float(w), float(h));
    // Below 16 pixels cells would vanish: at width 15 the first one would run from 1 to 15 / 8 =
    // 1. At 16 it runs from 1 to 2.
    if (w <= 15 || h <= 15 || !palette_) return;
    ID2D1RenderTarget* t = d.target();
    auto& format = Resource::ResourceService::Get().textFormatList[Resource::ResourceService::kControl];
    const float lineHeight = std::ceil(format.getHeight());
    for (int32_t index = 0; index < kSide * kSide && size_t(index) < palette_->colors.size(); ++index) {
        const int32_t row = index / kSide, column = index % kSide;
        // Computing both edges from the full width spreads the rounding and lets the last cell end
        // exactly at w. At width 100 column 1 runs from 12 + 1 = 13 to 25; the added 1 leaves a
        // gap between neighbours.
        const float left = float(w * column / kSide + 1), top = float(h * row / kSide + 1);
        const float right = float(w * (column + 1) / kSide), bottom = float(h * (row + 1) / kSide);
        const Effect::PaletteColor& entry = palette_->colors[size_t(index)];
        if (auto fill = solidBrush(t, entry.color, 1.0f)) t->FillRectangle(D2D1::RectF(left, top, right, bottom), fill.get());
        if (entry.name.empty()) continue;
        // The name is written just when a cell is higher than two lines. With a line height of 15,
        // a control height of 248 gives cells of 31 and shows names, while 247 gives 30 and shows
        // the outline instead.
        if (2 * lineHeight < float(h / kSide)) {
            Window::MeasuredText text(format.get(), entry.name);
            const float band = bottom - text.height - 1;
            if (auto shade = solidBrush(t, {0, 0, 0, 1}, 128.0f / 255.0f))
                t->FillRectangle(D2D1::RectF(left, band, right, bottom), shade.get());
            // The clip keeps a long name from running into the next cell. The text position is
            // given relative to the cell's corner, hence 0 and band - top.
            d.pushClip(left, top, right - left, bottom - top);
            text.draw(d, brush("Text"), 0, band - top);
            d.popClip();
        } else {
            // A cell too low for text shows that it has a name by an outline, in a grey derived
            // from its own colour so that it stands out.
            const float l = contrastGrey(entry.color);
            if (auto mark = solidBrush(t, {l, l, l, 1}, 1.0f))
                t->DrawRectangle(D2D1::RectF(left + 2.5f, top + 2.5f, right - 1.5f, bottom - 1.5f), mark.get(), 1.75f);
        }
    }
    // Drawn last so that no cell covers it. The edge stroke of 3 lies under the hover stroke of 2,
    // leaving a rim of half a unit on both sides.
    if (hoverIndex_ >= 0) {
        const int32_t row = hoverIndex_ / kSide, column = hoverIndex_ % kSide;
        const D2D1_RECT_F r = D2D1::RectF(float(w * column / kSide + 2), float(h * row / kSide + 2),
                                          float(w * (column + 1) / kSide - 1), float(h * (row + 1) / kSide - 1));
        t->DrawRectangle(r, brush("AnchorEdge"), 3.0f);
        t->DrawRectangle(r, brush("AnchorHover"), 2.0f);
    }
}

}  // namespace Component
