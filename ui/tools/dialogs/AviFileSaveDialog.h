#pragma once
// The settings of the built-in AVI writer: the video and audio sample formats, chosen from
// drop-down lists; an unknown stored text opens on the first choice.
#include <windows.h>

#include <string>

#include "window/DialogTemplate.h"

namespace Dialog {

class AviFileSaveDialog : public DialogTemplate {
public:
    using DialogTemplate::DialogTemplate;
    // True after OK with the chosen texts written back; Cancel leaves both.
    bool exec(HWND owner, std::wstring& videoType, std::wstring& audioType);
};

}  // namespace Dialog
