#pragma once

namespace Window {

// Mouse and selection-claim state shared by the windows; created zeroed.
class WindowMouseService {
public:
    WindowMouseService() = default;
    WindowMouseService(const WindowMouseService&) = delete;
    WindowMouseService& operator=(const WindowMouseService&) = delete;
};

}  // namespace Window
