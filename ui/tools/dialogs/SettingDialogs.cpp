/*
 * Holds three settings dialogs that work alike. Each takes references to live settings, fills its
 * rows from them, runs the dialog and assigns the rows' values back only after OK. List rows store
 * the index of the selected choice, so the order of the choices is part of the stored format. The
 * general dialog also passes one value on to the mouse service, which keeps its own copy.
 */
#include "ui/tools/dialogs/SettingDialogs.h"

#include <initializer_list>

#include "core/Dialog.h"
#include "ui/tools/dialogs/DialogServices.h"
#include "core/Log.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/WindowMouseService.h"
#include "media/Direct3DService.h"
#include "media/YUVformat.h"
#include "project/EditService.h"
#include "ui/tools/dialogs/SettingItems.h"

namespace Dialog {
namespace {

// The stored setting is the index itself: the first choice is 0, the second 1. Inserting or
// reordering choices would change the meaning of values already stored.
DialogItemListBox* addList(DialogTemplate& dialog, const wchar_t* label, int selected,
                           std::initializer_list<const wchar_t*> choices) {
    DialogItemListBox* list = dialog.addListBox(label, selected);
    for (const wchar_t* choice : choices) list->addItem(choice);
    return list;
}

}  // namespace

bool GeneralSettingDialog::exec() {
    // The rows come from two services: most belong to the edit settings, while the Enter key
    // choice and the scroll speed belong to the project defaults. Each must be written back to the
    // one it was read from.
    Edit::EditService::Settings& edit = requireService<Edit::EditService>("Dialog::GeneralSettingDialog::exec").settings();
    Setting::SettingService::ProjectDefaults& system =
        requireService<Setting::SettingService>("Dialog::GeneralSettingDialog::exec").projectDefaults();
    auto* selectRange = addList(*this, L"フレーム移動時の範囲選択", edit.moveFrameSelectRangeMode,
                                {L"しない", L"Shiftキーを押しながらフレーム移動した時"});
    auto* enterSubmit =
        addList(*this, L"ダイアログをEnterキーで決定", system.enableEnterSubmit, {L"決定ボタンが無い時のみ", L"する"});
    auto* altLeft = addList(*this, L"Alt+左クリックドラックで右クリックドラック操作", edit.altLeftClickToRightClick,
                            {L"しない", L"する"});
    auto* scrollRatio = addItemInteger(L"ドラッグ時の自動スクロール速度", system.dragAutoScrollRatio, 5, 500);
    addSeparator();
    auto* moveDelta = addItemInteger(L"メディア移動量(ショートカットキー)", edit.mediaMoveDelta, 1, 1000);
    auto* zoomDelta = addItemInteger(L"メディア拡大量(ショートカットキー)", edit.mediaZoomDelta, 1, 1000);
    auto* rotateDelta = addItemInteger(L"メディア回転量(ショートカットキー)", edit.mediaRotateDelta, 1, 1000);
    addSeparator();
    // These four stay text, because a value may be seconds or a frame count such as "5f"; they are
    // stored as text too.
    auto* moveA = addMoveFrameText(L"カスタムフレーム移動A", edit.customMoveFrameA);
    auto* moveB = addMoveFrameText(L"カスタムフレーム移動B", edit.customMoveFrameB);
    auto* moveC = addMoveFrameText(L"カスタムフレーム移動C", edit.customMoveFrameC);
    auto* moveD = addMoveFrameText(L"カスタムフレーム移動D", edit.customMoveFrameD);
    addStatic(L"移動量は秒数もしくはフレーム数(\"5f\")で指定出来ます");
    if (!create()) return false;
    edit.moveFrameSelectRangeMode = selectRange->selected;
    system.enableEnterSubmit = enterSubmit->selected;
    edit.altLeftClickToRightClick = altLeft->selected;
    // Updates the running mouse service at once. Without the service the setting is still stored
    // above.
    if (auto* mouse = System::Singleton<Window::WindowMouseService>::instance())
        mouse->altLeftClickToRightClick = edit.altLeftClickToRightClick != 0;
    system.dragAutoScrollRatio = scrollRatio->value;
    edit.mediaMoveDelta = moveDelta->value;
    edit.mediaZoomDelta = zoomDelta->value;
    edit.mediaRotateDelta = rotateDelta->value;
    edit.customMoveFrameA = moveA->text;
    edit.customMoveFrameB = moveB->text;
    edit.customMoveFrameC = moveC->text;
    edit.customMoveFrameD = moveD->text;
    return true;
}

bool OutputFileSettingDialog::exec() {
    Edit::EditService::Settings& edit = requireService<Edit::EditService>("Dialog::OutputFileSettingDialog::exec").settings();
    Media::Direct3DService::Settings& direct3d =
        requireService<Media::Direct3DService>("Dialog::OutputFileSettingDialog::exec").settings;
    // The file button's command: a hidden extra button (no label, nothing drawn).
    DialogItemFile* sound = nullptr;
    // Holds the last picked path for the button's command. A cancelled pick returns before
    // changing either it or the field.
    std::wstring chosen = edit.outputCompleteSoundFile;
    // The button comes first because the file item needs its id. The command captures sound by
    // reference, so it sees the pointer assigned after the button is made; capturing by value
    // would keep the null.
    Button& pick = addButton(nullptr, [&] {
        std::wstring path = chosen;
        // The length is given because the text contains nulls, at which a plain conversion would
        // stop. It counts 15 characters, a null, 5 characters, a null and the literal's own
        // terminator: 23. The two nulls at the end close the filter list.
        if (!selectOpenFile(path, std::wstring(L"WavFile (*.wav)\0*.wav\0", 23))) return;
        chosen = path;
        SetWindowTextW(sound->control, chosen.c_str());
    });
    sound = add<DialogItemFile>(L"ファイル出力完了時のサウンド", edit.outputCompleteSoundFile, L"ファイル", pick.id);
    addMargin(2);
    auto* colorSpace = addListBox(L"YUV色空間", Media::YUVformat::findRgb2YuvByName(direct3d.outputYUVColorSpace));
    colorSpace->addItem(L"自動");
    // The automatic choice takes row 0, so table entry i sits at row i + 1.
    for (const auto& table : Media::YUVformat::rgb2yuvTable) colorSpace->addItem(table.name);
    auto* range = addList(*this, L"YUVレンジ", direct3d.outputYUVColorRange, {L"Limited", L"Full"});
    addStatic(L"ファイル出力時にYUVが利用される場合の設定です");
    if (!create()) return false;
    edit.outputCompleteSoundFile = sound->text;
    int index = colorSpace->selected;
    // The setting stores a name and not an index. Row 1 therefore stores the name of the first
    // table entry, and the range test keeps row 0 or a missing selection from being looked up as a
    // table name.
    direct3d.outputYUVColorSpace =
        index >= 1 && size_t(index) < colorSpace->choices.size() ? colorSpace->choices[size_t(index)] : L"";
    direct3d.outputYUVColorRange = range->selected;
    return true;
}

bool LogSettingDialog::exec() {
    System::Log::Settings& log = requireService<System::Log>("Dialog::LogSettingDialog::exec").settings();
    // One list serves all three rows, so a level has the same number in each: NONE is 0, INFO is 2
    // and ERROR is 4.
    auto levels = {L"NONE", L"VERBOSE", L"INFO", L"WARN", L"ERROR"};
    auto* view = addList(*this, L"ログウィンドウの表示対象レベル", log.viewLogLevel, levels);
    auto* file = addList(*this, L"ログファイルの記録対象レベル", log.fileLogLevel, levels);
    auto* debugger = addList(*this, L"OutputDebugStringの出力対象レベル", log.debuggerLogLevel, levels);
    auto* lines = addItemInteger(L"ログウィンドウの最大行数", log.maxViewLine, 1, 10000);
    auto* files = addItemInteger(L"ログファイルの最大ファイル数", log.maxFileNum, 1, 100);
    if (!create()) return false;
    log.viewLogLevel = view->selected;
    log.fileLogLevel = file->selected;
    log.debuggerLogLevel = debugger->selected;
    log.maxViewLine = lines->value;
    log.maxFileNum = files->value;
    return true;
}

}  // namespace Dialog
