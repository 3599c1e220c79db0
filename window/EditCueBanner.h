#pragma once
// The grey hint an empty edit field shows, also while it has the focus. The system's cue banner
// is asked first; where the edit control lacks it (a control without the common-controls
// version 6 edit), the field is subclassed to paint the hint itself and to answer the query of
// the hint text.
#include <windows.h>

#include <string>

#include "window/Subclass.h"

namespace Window {

class EditCueBanner {
public:
    EditCueBanner() = default;
    EditCueBanner(const EditCueBanner&) = delete;
    EditCueBanner& operator=(const EditCueBanner&) = delete;

    void set(HWND edit, const std::wstring& text);
    const std::wstring& text() const { return text_; }
    // True while the hint is painted by this object (the system call failed).
    bool painted() const { return painted_; }

private:
    void paint(HWND edit) const;

    std::wstring text_;
    bool painted_ = false;
    Subclass subclass_;
};

}  // namespace Window
