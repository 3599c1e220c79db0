/*
 * Shows a hint in an empty edit field, by EM_SETCUEBANNER where the control accepts it and
 * otherwise by drawing over the field after its own WM_PAINT. The first refusal settles the way:
 * painted_ then stays true, the subclass procedure answers both cue banner messages from text_,
 * and later calls only replace the text and repaint.
 */
#include "window/EditCueBanner.h"

#include <commctrl.h>

namespace Window {

void EditCueBanner::set(HWND edit, const std::wstring& text) {
    text_ = text;
    if (!painted_ && SendMessageW(edit, EM_SETCUEBANNER, TRUE, LPARAM(text_.c_str()))) return;
    if (!painted_) {
        painted_ = true;
        subclass_.registerProc(edit, [this](Subclass&, HWND window, UINT message, WPARAM w, LPARAM l) -> LRESULT {
            if (message == EM_GETCUEBANNER) {
                // w carries the caller's buffer and l its size in characters; lstrcpynW cuts a
                // longer hint to l - 1 characters and the terminator.
                if (!w || l <= 0) return FALSE;
                lstrcpynW(reinterpret_cast<wchar_t*>(w), text_.c_str(), int(l));
                return TRUE;
            }
            if (message == EM_SETCUEBANNER) {
                text_ = l ? reinterpret_cast<const wchar_t*>(l) : L"";
                InvalidateRect(window, nullptr, TRUE);
                return TRUE;
            }
            // The field paints first, since its own painting would cover a hint drawn before it.
            LRESULT result = DefSubclassProc(window, message, w, l);
            if (message == WM_PAINT) paint(window);
            // A field that becomes empty, or gains or loses the focus, shows the hint again.
            if (message == WM_SETFOCUS || message == WM_KILLFOCUS || message == WM_SETTEXT)
                InvalidateRect(window, nullptr, TRUE);
            return result;
        });
    }
    InvalidateRect(edit, nullptr, TRUE);
}

void EditCueBanner::paint(HWND edit) const {
    if (text_.empty() || GetWindowTextLengthW(edit) != 0) return;
    RECT r{};
    SendMessageW(edit, EM_GETRECT, 0, LPARAM(&r));
    HDC dc = GetDC(edit);
    // A DC from GetDC starts with the system font, so the field's own is selected for the drawing
    // and the old one put back before the release.
    HGDIOBJ oldFont = SelectObject(dc, HFONT(SendMessageW(edit, WM_GETFONT, 0, 0)));
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, text_.c_str(), int(text_.size()), &r, DT_SINGLELINE | DT_LEFT | DT_NOPREFIX);
    SelectObject(dc, oldFont);
    ReleaseDC(edit, dc);
}

}  // namespace Window
