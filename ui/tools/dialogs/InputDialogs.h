#pragma once
// The small input dialogs: a name with a label (palettes), a name with a label folder (preset
// colours, time-control presets, aliases) and integers the caller appends (the colour circle's
// reference angle, the JPEG quality). Each lives on its caller's stack for one run; the texts
// are written back only after OK.
#include <string>
#include <vector>

#include "window/DialogItems.h"

namespace Dialog {

class InputNameLabelDialog : public DialogTemplate {
public:
    using DialogTemplate::DialogTemplate;
    // True after OK, with the two texts written back; the caller sets the caption first.
    bool show(std::wstring& name, std::wstring& label, const std::vector<std::wstring>& labelChoices);
};

class InputNameLabelFolderDialog : public DialogTemplate {
public:
    using DialogTemplate::DialogTemplate;
    // The same with the name field captioned nameCaption and a label that may name nested
    // folders joined by single backslashes.
    bool show(const wchar_t* nameCaption, std::wstring& name, std::wstring& label,
              const std::vector<std::wstring>& labelChoices);
};

// The caller sets the caption, appends integer items with addItemInteger, runs create and reads
// the items' values after OK.
class InputIntegerDialog : public DialogTemplate {
public:
    using DialogTemplate::DialogTemplate;
};

}  // namespace Dialog
