/*
 * Tries a scripted answer before opening the one-line dialog, and writes the edited text back only
 * on confirmation.
 */
#include "project/SceneDialog.h"

#include "core/Dialog.h"

namespace Dialog {

bool askLine(const wchar_t* title, const std::wstring& shown, std::wstring& answer) {
    if (scriptedText(title, shown, answer)) return true;
    InputStringDialog line;
    line.text = shown;
    if (!line.show(title)) return false;
    answer = line.text;
    return true;
}

}  // namespace Dialog
