#pragma once
// The cache size dialog: the sizes of the image, audio, waveform, model and VRAM caches, the
// number of media files kept open and the preview's buffering time. OK applies the sizes at
// once (each cache trims itself) and closes open files beyond the new count.
#include "window/DialogTemplate.h"

namespace Dialog {

class CacheSizeDialog : public DialogTemplate {
public:
    CacheSizeDialog(const wchar_t* caption = L"キャッシュサイズの設定") : DialogTemplate(caption) {}
    bool exec();
};

}  // namespace Dialog
