// The timeline window's option menu: display switches of the window and edit options of the
// edit service, and the grid (BPM) dialog.
#include "core/Singleton.h"
#include "project/EditCommand.h"
#include "project/EditService.h"
#include "ui/timeline/EditComponent.h"
#include "ui/timeline/EditLayerObjectControl.h"
#include "ui/timeline/GridTempDialog.h"
#include "window/WindowMenu.h"

namespace Component {

namespace {

// Adds a switch item to the menu. The command keeps the raw pointer, so the integer must outlive
// the menu; here they all lie in the window's options or the edit service's settings.
Window::MenuItem toggleItem(Window::MenuBase& menu, const wchar_t* label, int32_t* value, std::function<void()> after) {
    Window::MenuItem item = menu.insertItem(label, [value, after] {
        *value = *value ? 0 : 1;
        // Runs after the flip, so the callback reads the new state: a tempoGrid of 0 is already 1
        // here, and setTempoGrid gets true.
        if (after) after();
    });
    // The check mark shows the value at the time the menu is built; the command does not update
    // it, so the menu has to be built anew for each showing.
    if (*value) CheckMenuItem(item.menu, item.id, MF_BYCOMMAND | MF_CHECKED);
    return item;
}

}  // namespace

void EditComponent::buildContextMenu(Window::PopupMenu& menu) {
    appendOptionMenu(menu);
    menu.insertSeparator();
    // The qualified call reaches the base class's items; an unqualified one would call this
    // override again without end.
    WindowClient::buildContextMenu(menu);
}

void EditComponent::appendOptionMenu(Window::PopupMenu& menu) {
    // Copied into each callback that needs it, because the commands may run after this local is
    // gone.
    auto repaintArea = [this] { objects_->repaint(); };
    toggleItem(menu, L"グリッド(BPM)の表示", &options.tempoGrid, [this, repaintArea] {
        Edit::EditCommand::setTempoGrid(options.tempoGrid != 0);
        repaintArea();
    });
    toggleItem(menu, L"音声波形の表示", &options.displayWaveform, [this, repaintArea] {
        Edit::EditCommand::setWaveform(options.displayWaveform != 0);
        repaintArea();
    });
    menu.insertSeparator();
    Window::MenuBase sub(menu, L"オプション");
    sub.insertItem(L"グリッド(BPM)の設定", [this] { runGridTempoDialog(); });
    sub.insertSeparator();
    Edit::EditService::Settings& edit = System::Singleton<Edit::EditService>::instance()->settings();
    // Switches given nullptr only change their integer; those given repaintArea also redraw the
    // object area at once.
    toggleItem(sub, L"選択オブジェクトの追従", &edit.moveFrameFollowFocusObject, nullptr);
    toggleItem(sub, L"シングルクリックでオブジェクトをフォーカス(レイヤー)", &edit.singleClickFocusLayerObject, nullptr);
    toggleItem(sub, L"クリック時にオブジェクトのグループを選択(レイヤー)", &edit.clickLayerObjectSelectGroup, nullptr);
    toggleItem(sub, L"オブジェクトのスナップ(レイヤー)", &edit.layerObjectMoveSnap, nullptr);
    toggleItem(sub, L"カーソル移動のスナップ(レイヤー)", &edit.cursorFrameMoveSnap, nullptr);
    toggleItem(sub, L"マウスホイールで縦スクロール(レイヤー)", &options.layerWheelMode, nullptr);
    toggleItem(sub, L"開始終了点移動時に隣接オブジェクトを移動", &edit.moveStartEndWithRelatedObject, nullptr);
    toggleItem(sub, L"マウスホイールの拡大縮小を現在のフレーム基準にする", &options.zoomFrameByCursorFrame, nullptr);
    toggleItem(sub, L"中間点追加・分割を現在のフレームで行う", &edit.addSectionSplitByCursorFrame, nullptr);
    toggleItem(sub, L"動画ファイルのドラッグ＆ドロップ時に音声を分離", &options.separateVideoAudio, nullptr);
    toggleItem(sub, L"空のシーンへのドラッグ＆ドロップ時にシーン設定を合わせる", &edit.adjustSceneByDropFile, nullptr);
    toggleItem(sub, L"音声波形を絶対値で表示", &options.displayAbsoluteWaveform, repaintArea);
    toggleItem(sub, L"音声波形表示時はオブジェクト名を非表示", &options.hideObjectNameWaveform, repaintArea);
    toggleItem(sub, L"オブジェクト名を常に先頭から表示", &options.displayObjectNameFromHead, nullptr);
    toggleItem(sub, L"オブジェクトの区間変更時に時間を表示", &options.showMoveObjectTime, nullptr);
    toggleItem(sub, L"対象レイヤー範囲を表示", &options.displayLayerRange, repaintArea);
    toggleItem(sub, L"カーソルをフレーム範囲で表示", &options.displayFrameCursorWide, repaintArea);
    // The order matters: the strip is placed first, then the layout runs, then the window is
    // painted with the new positions.
    toggleItem(sub, L"スクロールバーを上側に表示", &options.displayScrollBarUp, [this] {
        placeScrollStrip();
        procMove();
        procPaint();
    });
}

void EditComponent::runGridTempoDialog() {
    Dialog::GridTempDialog dialog;
    // Only a dialog that returns true leads to a repaint; otherwise the object area is left as
    // drawn.
    if (dialog.show()) objects_->repaint();
}

}  // namespace Component
