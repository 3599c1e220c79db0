#pragma once
// The system information window ("システム情報"): the processor and graphics adapter with the
// process's memory use, the free system memory and the graphics memory budget, gathered once a
// second on a waitable timer while the window is shown with an area.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/Sync.h"
#include "ui/tools/ToolWindow.h"

namespace Component {

class SystemInfoComponent;

class SystemInfoControl : public Window::WindowControlRenderTarget {
public:
    // What one refresh shows; bytes unless named otherwise.
    struct Values {
        std::wstring cpuName, gpuName;
        uint64_t workingSet = 0, availablePhysical = 0;
        int32_t installedMB = 0, dedicatedVideoMB = 0;
        uint64_t videoUsage = 0, videoBudget = 0;
    };

    SystemInfoControl(SystemInfoComponent& owner, Window::WindowControl& parent, int32_t y);
    ~SystemInfoControl() override;

    void procMove() override;
    void procPaint() override;
    // One refresh (the timer's callback): gathers the values and repaints; a failed query
    // leaves an empty text until the next tick.
    void tick();

    static Values queryValues();
    static std::wstring formatText(const Values& values);

    // Where a refresh takes its values from (the process and the adapter).
    std::function<Values()> query = &SystemInfoControl::queryValues;
    const std::wstring& text() const { return text_; }
    bool running() const { return running_; }
    const Sync::Timer& timer() const { return timer_; }

private:
    SystemInfoComponent& owner_;
    std::wstring text_;
    Sync::Timer timer_;
    bool running_ = false;
};

class SystemInfoComponent : public ToolWindow {
public:
    SystemInfoComponent();
    ~SystemInfoComponent() override;

    void show() { setVisible(true); }
    Window::WindowClient* recreateClient() override;
    SystemInfoControl& info() { return *info_; }

protected:
    void layoutContent() override;

private:
    std::unique_ptr<SystemInfoControl> info_;
};

}  // namespace Component
