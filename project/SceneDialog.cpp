#include "project/SceneDialog.h"

#include <windows.h>

#include "core/Text.h"
#include "core/Dialog.h"
#include "core/UserInterface.h"

namespace Dialog {
namespace {

std::wstring describe(const SceneDialog::Values& v) {
    return System::formatText(L"%s %dx%d %d/%d %dHz", v.name.c_str(), v.width, v.height, v.videoRate, v.videoScale,
                              v.audioRate);
}

}  // namespace

bool SceneDialog::show(const wchar_t* title) {
    std::wstring answer;
    if (scriptedText(title, describe(values), answer)) {
        if (answer.empty()) return false;
        if (answer != L"*") values.name = answer;
        return true;
    }
    std::wstring text = std::wstring(title) + L"\n\n" + describe(values);
    return askQuestion(text.c_str(), MB_OKCANCEL) == IDOK;
}

bool askLine(const wchar_t* title, const std::wstring& shown, std::wstring& answer) {
    if (scriptedText(title, shown, answer)) return true;
    InputStringDialog line;
    line.text = shown;
    if (!line.show(title)) return false;
    answer = line.text;
    return true;
}

}  // namespace Dialog
