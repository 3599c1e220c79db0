// The edit preview's right-click menu: object commands for the selection (the anchor under the
// pointer joins it first), the copy of the frame to the clipboard, the display toggles, the zoom
// items and the options of anchor editing with their dialogs.
#include <algorithm>

#include "core/BaseMenu.h"
#include "core/Clipboard.h"
#include "core/Singleton.h"
#include "media/ImageBuffer.h"
#include "project/EditCommand.h"
#include "project/EditService.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "render/RenderService.h"
#include "ui/timeline/PreviewEditComponent.h"
#include "ui/timeline/PreviewOptionDialogs.h"
#include "ui/timeline/PreviewSmallControls.h"
#include "ui/tools/dialogs/ToolDialogs.h"
#include "window/WindowMenu.h"

namespace Component {
namespace {

Edit::EditService& edit() { return *System::Singleton<Edit::EditService>::instance(); }

// Only ever adds the check mark and never clears one, so it suits an item that has just been
// inserted.
void mark(const Window::MenuItem& item, bool on) {
    if (on) CheckMenuItem(item.menu, item.id, MF_BYCOMMAND | MF_CHECKED);
}
void enable(const Window::MenuItem& item, bool on) {
    if (!on) EnableMenuItem(item.menu, item.id, MF_BYCOMMAND | MF_GRAYED);
}

// Section positions are stored relative to the object's start: a section at 30 in an object
// starting at frame 100 is a boundary at frame 130.
bool hasBoundaryAt(const Edit::Object& o, int32_t frame) {
    return std::any_of(o.sections.begin(), o.sections.end(), [&](int32_t s) { return o.start + s == frame; });
}

}  // namespace

// Resolves the pointer to an anchor, the anchor to its object, and hands that object to the same
// service call with the group setting applied. The coordinates are relative to the video control,
// not to this window.
void PreviewEditComponent::selectAnchorObjectAt(int32_t x, int32_t y) {
    // A negative state means Ctrl is held down; the selection then stays as it is.
    if (GetKeyState(VK_CONTROL) < 0) return;
    PreviewVideoControl& video = picture_->video();
    const Anchor::AnchorItem* item = video.findAnchorAt(x, y);
    // Anchors with an id above kCurrentValueId do not select anything here. An id below it is
    // swapped for the current-value anchor of the same object and effect, and that second lookup
    // may find nothing.
    if (!item || item->id > Anchor::kCurrentValueId) return;
    if (item->id < Anchor::kCurrentValueId) {
        const Anchor::AnchorItem* section = item;
        item = video.findAnchor([&](const Anchor::AnchorItem& a) {
            return a.object == section->object && a.effect == section->effect && a.id == Anchor::kCurrentValueId;
        });
    }
    if (item && item->object) edit().clickObject(this, item->object, edit().settings().clickAnchorObjectSelectGroup != 0);
}

void PreviewEditComponent::procContextMenu(int32_t x, int32_t y) {
    // The pointer arrives relative to this window, so the window's origin is added and the video
    // control's subtracted: with origins 10 and 30, x = 100 becomes 80. The selection has to
    // change before the base handler runs, because buildContextMenu chooses its items by what is
    // selected.
    const Window::Rect& v = picture_->video().fullRect();
    selectAnchorObjectAt(x + rect().x - v.x, y + rect().y - v.y);
    WindowClient::procContextMenu(x, y);
}

// Returns as soon as the render is requested; the image reaches the clipboard later, from the
// callback. Without a render service nothing happens.
void PreviewEditComponent::copyFrameToClipboard(bool withAlpha) {
    Render::RenderService* render = System::Singleton<Render::RenderService>::instance();
    if (!render) return;
    const uint32_t format = withAlpha ? System::Clipboard::kFormatBgra : 88;
    // The callback holds just the format, by value, so it needs neither this window nor the locals
    // of this call when it runs. The same format decides whether the conversion keeps alpha.
    render->videoWorker.requestRenderingFrame(
        Render::RenderTaskType::OneShot, edit().currentScene->id, cursorFrame(),
        [format](int32_t, Media::RenderBuffer& buffer, Anchor::AnchorList&) {
            // Posted with the pixels it owns: waiting here for the user-interface thread could
            // hang while that thread waits for the model lock this render holds.
            std::shared_ptr<Media::ImageBuffer> image = buffer.convertToImageBuffer(format, format == System::Clipboard::kFormatBgra);
            if (!image) return;
            auto owned = std::make_unique<System::OwnedClipboardImage>();
            // Copies whole rows including their padding, pitch times height bytes: a pitch of 7680
            // and 1080 rows give 8,294,400. The product is widened to size_t before multiplying.
            owned->pixels.assign(image->data.pointer, image->data.pointer + size_t(image->pitch) * image->height);
            // The image description points into the pixels vector, so that vector must not be
            // resized after this. Handing over the unique_ptr does not move the record itself, and
            // the pointer stays valid.
            owned->image = {int(image->width), int(image->height), int(image->pitch), format, owned->pixels.data()};
            Event::EventService::postClipboardImage(std::move(owned));
        });
}

void PreviewEditComponent::buildContextMenu(Window::PopupMenu& menu) {
    Edit::EditService& service = edit();
    Edit::Scene& scene = *service.currentScene;
    Render::RenderService* render = System::Singleton<Render::RenderService>::instance();
    const bool selection = !scene.selection.objects.empty();
    // Captured by value in the section commands, so they act on the frame the items were enabled
    // for even if the cursor moves while the menu is open.
    const int32_t C = scene.cursorFrame;
    // With nothing selected the object part shrinks to the paste item, greyed while no copied
    // objects exist.
    if (!selection) {
        enable(menu.insertItem(L"貼り付け", [] { Edit::EditCommand::pasteObject(); }), !service.copiedObjects.empty());
    } else {
        Window::BaseMenu objectItems;
        service.appendObjectEditMenu(objectItems);
        Window::appendMenuData(menu, objectItems);
        menu.insertSeparator();
        // A new section needs a frame strictly after the start, up to and including the end, that
        // is not yet a boundary. For an object from 100 to 199 that allows 101 to 199. One
        // matching target object is enough to enable the item.
        enable(menu.insertItem(L"中間点を追加", [C] { Edit::EditCommand::createSection(C); }),
               scene.anyTargetObject([&](const Edit::Object& o) { return o.start < C && C <= o.end && !hasBoundaryAt(o, C); }));
        enable(menu.insertItem(L"中間点を削除", [C] { Edit::EditCommand::deleteSection(C); }),
               scene.anyTargetObject([&](const Edit::Object& o) { return hasBoundaryAt(o, C); }));
        menu.insertSeparator();
        Window::BaseMenu groupItems;
        service.appendObjectGroupMenu(groupItems);
        Window::appendMenuData(menu, groupItems);
    }
    menu.insertSeparator();
    menu.insertItem(L"クリップボードにイメージをコピー", [this] { copyFrameToClipboard(false); });
    menu.insertItem(L"クリップボードにイメージをコピー(背景透過)", [this] { copyFrameToClipboard(true); });
    menu.insertSeparator();
    // These toggles live in the render service and are left out entirely when there is none.
    if (render) {
        Render::RenderVideoWorker& video = render->videoWorker;
        // The states are copied while the menu is built, so each click sets the opposite of what
        // its check mark showed.
        const bool grid = video.gridXY, camera = video.cameraGrid, free = video.cameraFreeView;
        const bool clipping = video.visibleClippingObject, meter = render->player.visibleLevelMeter;
        mark(menu.insertItem(L"グリッド(XY軸)の表示", [grid] { Edit::EditCommand::setGridXY(!grid); }), grid);
        mark(menu.insertItem(L"グリッド(カメラ制御)の表示", [camera] { Edit::EditCommand::setCameraGrid(!camera); }), camera);
        mark(menu.insertItem(L"編集視点(カメラ制御)表示", [free] { Edit::EditCommand::setCameraFreeView(!free); }), free);
        mark(menu.insertItem(L"クリッピングオブジェクトの視覚化",
                             [clipping] { Edit::EditCommand::setVisibleClippingObjectView(!clipping); }),
             clipping);
        mark(menu.insertItem(L"音量レベルメーターの表示(プレビュー)", [this, meter] { setVisibleLevelMeter(!meter); }), meter);
    }
    menu.insertSeparator();
    {
        Window::MenuBase zoom(menu, L"拡大表示");
        picture_->addZoomMenuItems(zoom);
    }
    {
        Window::MenuBase options(menu, L"オプション");
        options.insertItem(L"グリッド(XY軸)の設定", [this] {
            // The grid lines travel with the frame as anchors: a changed grid needs a new one.
            if (Dialog::showGridDialog()) requestRender(cursorFrame());
        });
        options.insertItem(L"グリッド(カメラ制御)の設定", [] { Dialog::GridCameraDialog().show(); });
        options.insertItem(L"音量レベルメーターの設定", [] { Dialog::LevelMeterDialog().show(); });
        options.insertSeparator();
        if (render) {
            // A reference to the player's own field. The item's handler captures it and runs after
            // this block has ended, so it must not become a reference to a local copy.
            int32_t& only = render->player.levelMeterOnlyPlayback;
            mark(options.insertItem(L"再生中のみ音量レベルメーターを反映",
                                    [this, &only] {
                                        // Switching the option off asks for the cursor frame
                                        // again, so that the meter has levels to show outside
                                        // playback. Switching it on empties the meter at once, as
                                        // no new levels would replace the old ones.
                                        only = only ? 0 : 1;
                                        if (!only) {
                                            requestRender(cursorFrame());
                                            return;
                                        }
                                        levelMeter_->clear();
                                        levelMeter_->repaint();
                                    }),
                 only != 0);
        }
        Edit::EditService::Settings& s = service.settings();
        // Adds one checkable item that flips an int32_t flag between 0 and 1. The handler keeps a
        // reference to the flag itself, so pass only fields that outlive the menu, never a local.
        // With rerender set, the flip also requests the cursor frame again.
        auto toggle = [&](const wchar_t* text, int32_t& value, bool rerender) {
            mark(options.insertItem(text,
                                    [this, &value, rerender] {
                                        value = value ? 0 : 1;
                                        if (rerender) requestRender(cursorFrame());
                                    }),
                 value != 0);
        };
        toggle(L"シングルクリックでオブジェクトをフォーカス(プレビュー)", s.singleClickFocusAnchorObject, false);
        toggle(L"クリック時にオブジェクトのグループを選択(プレビュー)", s.clickAnchorObjectSelectGroup, false);
        toggle(L"オブジェクトのスナップ(プレビュー)", s.anchorObjectMoveSnap, false);
        toggle(L"マウスホバー時に対象以外のアンカーを非表示", s.mouseHoverHideOtherAnchor, false);
        // This option and the next pass true because they show only in a newly rendered frame; the
        // others just store the flag.
        toggle(L"オブジェクトの移動軌跡に点を表示", s.displayObjectMovePoint, true);
        toggle(L"区間のアンカー表示をオブジェクトの中心位置にする", s.displayObjectCenterAnchor, true);
        // This flag belongs to the window itself, unlike the ones above, which are in the edit
        // service's settings.
        toggle(L"ショートカットキー操作の再生はシーン再生を優先", shortcutScenePlaybackPriority, false);
    }
    // The base class's items go last, below the window's own.
    WindowClientRenderTarget::buildContextMenu(menu);
}

}  // namespace Component
