/*
 * Samples processor, memory and graphics figures, turns them into one text and paints it. Each
 * layout pass of the window ends in the control's procMove, which starts the one-second timer and
 * registers its handle with the window service, or undoes both when the window has no area. From
 * then on the service calls tick, which queries, formats and repaints. The flag running_ records
 * whether the timer is registered, and painting depends on it as well.
 */
#include "ui/tools/SystemInfoComponent.h"

#include <windows.h>
#include <psapi.h>

#include <cmath>

#include "core/Exception.h"
#include "core/Log.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "media/Direct3DService.h"
#include "media/ResourceService.h"
#include "window/WindowService.h"
#include "window/DefaultPlacement.h"

namespace Component {

namespace {

Window::WindowService* windows() { return System::Singleton<Window::WindowService>::instance(); }

double mib(uint64_t bytes) { return double(bytes) / 1048576.0; }
// Rounds to the nearest whole number, so 16303 MB, which is 15.92 GB, shows as 16 and not 15.
int gib(int32_t mb) { return int(std::lround(double(mb) / 1024.0)); }

}  // namespace

SystemInfoControl::SystemInfoControl(SystemInfoComponent& owner, Window::WindowControl& parent, int32_t y)
    : WindowControlRenderTarget(parent, 0, y, 0, 0), owner_(owner) {}

SystemInfoControl::~SystemInfoControl() {
    // An exception that leaves a destructor ends the program, so one from the timer is logged here
    // and the handle is still removed below.
    try {
        if (running_) timer_.clear();
    } catch (const std::exception& e) {
        System::Log::error("Component::SystemInfoControl::~SystemInfoControl", "%s", e.what());
    }
    // The registered callback captures this, so the handle has to leave the service before the
    // control is gone.
    if (Window::WindowService* w = windows()) w->removeWaitHandle(timer_.handle());
}

SystemInfoControl::Values SystemInfoControl::queryValues() {
    Values v;
    if (auto* settings = System::Singleton<Setting::SettingService>::instance()) {
        v.cpuName = settings->cpuName();
        v.installedMB = settings->memoryMB();
    }
    PROCESS_MEMORY_COUNTERS counters{};
    // The call requires the structure's size to be filled in first, as does dwLength for the
    // status below.
    counters.cb = sizeof(counters);
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)))
        throw System::makeLastErrorException("GetProcessMemoryInfo", "Component::SystemInfoControl::update");
    v.workingSet = counters.WorkingSetSize;
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof(status);
    if (!GlobalMemoryStatusEx(&status))
        throw System::makeLastErrorException("GlobalMemoryStatusEx", "Component::SystemInfoControl::update");
    v.availablePhysical = status.ullAvailPhys;
    Media::Direct3DService& d3d = Media::Direct3DService::Get();
    v.gpuName = d3d.gpuName;
    v.dedicatedVideoMB = d3d.gpuMemory;
    DXGI_QUERY_VIDEO_MEMORY_INFO info{};
    // Throwing here, like the failed calls above, discards the whole sample: tick then shows no
    // text rather than a partly filled one.
    if (!d3d.adapter) throw System::makeException("Component::SystemInfoControl::update", "no adapter.");
    // The local segment group of node 0; usage and budget are those of this process, not of the
    // whole system.
    HRESULT hr = d3d.adapter->QueryVideoMemoryInfo(0, DXGI_MEMORY_SEGMENT_GROUP_LOCAL, &info);
    System::checkHResult(hr, "Direct3D.adapter->QueryVideoMemoryInfo", "Component::SystemInfoControl::update");
    v.videoUsage = info.CurrentUsage;
    v.videoBudget = info.Budget;
    return v;
}

std::wstring SystemInfoControl::formatText(const Values& v) {
    // A usage above the budget shows no headroom rather than a wrapped-around number.
    const uint64_t headroom = v.videoBudget > v.videoUsage ? v.videoBudget - v.videoUsage : 0;
    return System::formatText(L"CPU: %s\nMEM: %1.1lfMB / %1.1fMB / %dGB\n\nGPU: %s\nMEM: %1.1lfMB / %1.1fMB / %dGB",
                              v.cpuName.c_str(), mib(v.workingSet), mib(v.availablePhysical), gib(v.installedMB),
                              v.gpuName.c_str(), mib(v.videoUsage), mib(headroom), gib(v.dedicatedVideoMB));
}

void SystemInfoControl::tick() {
    try {
        text_ = formatText(query());
    } catch (const std::exception&) {
        text_.clear();  // the exception logged itself; the next tick tries again
    }
    repaint();
}

void SystemInfoControl::procMove() {
    const bool shown = owner_.hasArea() && fullRect().w > 0 && fullRect().h > 0;
    // Acts only on a change between shown and hidden, so repeated moves neither restart the timer
    // nor register its handle twice.
    if (shown == running_) return;
    if (shown) {
        timer_.setInterval(1000);
        if (Window::WindowService* w = windows()) w->addWaitHandle(timer_.handle(), [this] { tick(); });
    } else {
        timer_.clear();
        if (Window::WindowService* w = windows()) w->removeWaitHandle(timer_.handle());
    }
    // Set last: if a step above throws, the old state stays and the next move tries again.
    running_ = shown;
}

void SystemInfoControl::procPaint() {
    if (!running_) return;
    DrawScope scope(*this);
    if (!scope) return;
    const float w = float(fullRect().w), h = float(fullRect().h);
    drawing().fillRect(brush("Background"), 0, 0, w, h);
    auto& format = Resource::ResourceService::Get().textFormatList[Resource::ResourceService::kControl];
    drawing().drawText(format.get(), text_, brush("Text"), 4, 2, std::max(0.0f, w - 4), std::max(0.0f, h - 2));
}

SystemInfoComponent::SystemInfoComponent()
    : ToolWindow(L"システム情報", "system.info", Window::defaultLayout(System::Table::ToolWindow::Other)) {
    info_ = std::make_unique<SystemInfoControl>(*this, body(), headerHeight());
    procMove();
}

// The control goes first, while the body it was given as parent still exists; the base destructor
// frees that one later.
SystemInfoComponent::~SystemInfoComponent() { info_.reset(); }

void SystemInfoComponent::layoutContent() {
    // There is no control before the constructor has made it or once the destructor has reset it.
    if (!info_) return;
    info_->setLayoutSpec(0, headerHeight(), 0, 0);
    // Hiding the window arrives here too, through setVisible and procMove, and this call is what
    // then stops the timer.
    info_->procMove();
}

Window::WindowClient* SystemInfoComponent::recreateClient() {
    // The instance is fetched only after the recreation, so the caller gets the one that exists
    // then.
    System::Singleton<SystemInfoComponent>::recreateInstance();
    return System::Singleton<SystemInfoComponent>::instance();
}

}  // namespace Component
