#pragma once
// The settings of the built-in numbered-image writer: the transparency of its PNG images and the
// quality of its JPEG images.
#include <windows.h>

#include <cstdint>

#include "window/DialogTemplate.h"

namespace Dialog {

class ImageSaveSettingDialog : public DialogTemplate {
public:
    using DialogTemplate::DialogTemplate;
    // True after OK with both values written back (transparent 0 or 1, quality 1 to 100).
    bool exec(HWND owner, int32_t& transparent, int32_t& quality);
};

// Installs the built-in writers' settings dialogs (AVI, JPEG quality, numbered images) for the
// output writers' save dialogs; uninstalling leaves the writers without them.
void installWriterSettingDialogs();
void uninstallWriterSettingDialogs();

}  // namespace Dialog
