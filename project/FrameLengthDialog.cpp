/*
 * Asks for a frame count and an optional check as one line of text, and changes the fields only
 * when the whole line parses.
 */
#include "project/FrameLengthDialog.h"

#include <cwchar>

#include "project/SceneDialog.h"
#include "core/Dialog.h"

namespace Dialog {
namespace {

std::wstring describe(const FrameLengthDialog& d) {
    std::wstring text = std::to_wstring(d.frames);
    if (!d.checkLabel.empty()) text += d.checked ? L",1" : L",0";
    return text;
}

// "frames[,check]"; false for text that is not a count in range.
bool parse(const std::wstring& text, FrameLengthDialog& d) {
    wchar_t* end = nullptr;
    const long long frames = std::wcstoll(text.c_str(), &end, 10);
    // Text without a number leaves end at the start; a number too large for long long is clamped
    // by wcstoll and fails the range test.
    if (end == text.c_str() || frames < 0 || frames > FrameLengthDialog::kMaxFrames) return false;
    // "120,1" gives 120 frames and sets the check; without a comma the check keeps its state.
    if (*end == L',') d.checked = end[1] == L'1';
    else if (*end) return false;
    d.frames = int32_t(frames);
    return true;
}

}  // namespace

bool FrameLengthDialog::show(const wchar_t* title) {
    std::wstring answer;
    if (!askLine(title, describe(*this), answer)) return false;
    return !answer.empty() && parse(answer, *this);
}

}  // namespace Dialog
