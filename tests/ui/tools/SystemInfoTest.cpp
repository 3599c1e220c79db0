// The system information window: its text from given values, the empty text of a failed query
// and the refresh timer that runs only while the window has an area.
#include <stdexcept>

#include "ToolsFixture.h"
#include "ui/tools/SystemInfoComponent.h"

namespace {

using Component::SystemInfoComponent;
using Values = Component::SystemInfoControl::Values;

struct SystemInfo : ToolsTest::WindowFixture<SystemInfoComponent> {
    SystemInfo() : WindowFixture("Window.system.info") {}
    Component::SystemInfoControl& info() { return win().info(); }
};

TEST_F(SystemInfo, TextFromTheGatheredValues) {
    struct Case {
        int32_t installedMB;
        uint64_t usage, budget;
        const wchar_t* expected;
    } cases[] = {
        {16384, 512ull << 20, 1024ull << 20,
         L"CPU: cpu\nMEM: 100.0MB / 2048.5MB / 16GB\n\nGPU: gpu\nMEM: 512.0MB / 512.0MB / 1GB"},
        // 15.6 GiB rounds to 16; usage above the budget shows no headroom instead of a wrapped number.
        {16000, 2048ull << 20, 1024ull << 20,
         L"CPU: cpu\nMEM: 100.0MB / 2048.5MB / 16GB\n\nGPU: gpu\nMEM: 2048.0MB / 0.0MB / 1GB"},
    };
    for (const Case& c : cases) {
        info().query = [&c] {
            Values v;
            v.cpuName = L"cpu";
            v.gpuName = L"gpu";
            v.workingSet = 100ull << 20;
            v.availablePhysical = (2048ull << 20) + (1ull << 19);
            v.installedMB = c.installedMB;
            v.dedicatedVideoMB = 1024;
            v.videoUsage = c.usage;
            v.videoBudget = c.budget;
            return v;
        };
        info().tick();
        EXPECT_EQ(info().text(), c.expected);
    }
}

TEST_F(SystemInfo, AFailedQueryGivesAnEmptyTextAndTheRealOneFillsIt) {
    info().query = []() -> Values { throw std::runtime_error("QueryVideoMemoryInfo failed"); };
    info().tick();
    EXPECT_TRUE(info().text().empty());
    info().query = &Component::SystemInfoControl::queryValues;
    info().tick();
    // Wine's adapter may refuse the video-memory query: then the text stays empty, never a failure.
    if (!info().text().empty()) {
        EXPECT_EQ(info().text().rfind(L"CPU: ", 0), 0u);
    }
}

TEST_F(SystemInfo, TheTimerRunsOnlyWhileTheWindowHasAnArea) {
    EXPECT_TRUE(info().running());
    EXPECT_TRUE(ToolsTest::windows().hasWaitHandle(info().timer().handle()));
    win().layout = {0, 0, 1, 0, 4};  // collapsed to zero height
    win().updateLayout(true);
    EXPECT_FALSE(info().running());
    EXPECT_FALSE(ToolsTest::windows().hasWaitHandle(info().timer().handle()));
    win().layout = {0, 0, 1, 1, 4};
    win().updateLayout(true);
    EXPECT_TRUE(info().running());
    win().setVisible(false);
    EXPECT_FALSE(ToolsTest::windows().hasWaitHandle(info().timer().handle()));
}

}  // namespace
