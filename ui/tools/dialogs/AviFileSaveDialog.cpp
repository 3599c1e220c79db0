/*
 * Fills two drop-down lists, preselects the caller's current formats and hands back the chosen
 * texts once the dialog is accepted.
 */
#include "ui/tools/dialogs/AviFileSaveDialog.h"

#include "window/DialogItems.h"

namespace Dialog {

bool AviFileSaveDialog::exec(HWND owner, std::wstring& videoType, std::wstring& audioType) {
    DialogItemListBox* video = addListBox(L"Video", 0);
    for (const wchar_t* choice : {L"RGB24bit", L"RGBA32bit", L"YUY2"}) video->addItem(choice);
    DialogItemListBox* audio = addListBox(L"Audio", 0);
    for (const wchar_t* choice : {L"PCM16bit", L"PCM(float)32bit"}) audio->addItem(choice);
    // Selecting by text needs the choices in the list, so this follows the loops.
    video->selectText(videoType);
    audio->selectText(audioType);
    if (!create(0, owner)) return false;
    videoType = video->choices[size_t(video->selected)];
    audioType = audio->choices[size_t(audio->selected)];
    return true;
}

}  // namespace Dialog
