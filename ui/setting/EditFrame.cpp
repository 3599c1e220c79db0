/*
 * Holds a drawing scope on the main window's target for the object's lifetime, or nothing when
 * there is no target.
 */
#include "ui/setting/EditFrame.h"

#include "core/Singleton.h"
#include "window/RenderTargetWindow.h"
#include "window/WindowService.h"

namespace Component {

EditFrame::EditFrame() {
    auto* windows = System::Singleton<Window::WindowService>::instance();
    if (windows && windows->renderTarget().hasTarget()) scope_.emplace(windows->renderTarget().drawing());
}

}  // namespace Component
