#pragma once
// One frame of the main window over an edit made from a setting window: the windows that repaint
// in reaction to it (the setting rows, the timeline, the object list) draw into the main window's
// target while it stays open, and the window shows them together when the edit ends, instead of
// showing the whole window once for each of them.
#include <optional>

#include "media/RenderTarget.h"

namespace Component {

class EditFrame {
public:
    EditFrame();
    EditFrame(const EditFrame&) = delete;
    EditFrame& operator=(const EditFrame&) = delete;

private:
    std::optional<Media::RenderTarget::Scope> scope_;
};

}  // namespace Component
