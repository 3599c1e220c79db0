// Script modules built by the tests from test_module.c: registration from the script folder with
// a duplicate refused, its log and configuration handles, the script table, argument defaults, several results, raised errors and a
// fault that ends only its own run.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>

#include "../core/LogCapture.h"
#include "../core/ModalRecord.h"
#include "core/File.h"
#include "plugin/ScriptModuleService.h"
#include "ScriptFixture.h"

namespace {

// The modules are loaded once for the whole suite, and the tests share the service and what was
// recorded while it started.
class ScriptModules : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::wstring built = System::FileName::expanded(L"%AppInstall%\\modules\\testmod.mod2");
        const std::wstring scripts = System::FileName::expanded(L"%Script%");
        CreateDirectoryW((scripts + L"\\sub").c_str(), nullptr);
        // The copies must be in place before the service is constructed below, as that is when the
        // folder is searched. FALSE lets a copy left by an earlier run be overwritten.
        CopyFileW(built.c_str(), (scripts + L"\\testmod.mod2").c_str(), FALSE);
        // The same file name in a subfolder provides the duplicate that has to be refused.
        CopyFileW(built.c_str(), (scripts + L"\\sub\\testmod.mod2").c_str(), FALSE);
        // Both recorders must exist before the service, since the message box and the log line
        // appear while it is being constructed.
        ModalRecord modal(L"modules-modal.txt");
        LogCapture log;
        service = new Plugin::ScriptModuleService;
        // Copied to the heap because the recorder ends with this function, while a test reads the
        // text later.
        boxes = new std::string(modal.boxes());
        loggerReady = log.contains("[INFO] [Plugin::testmod.mod2] script module logger ready");
    }
    static void TearDownTestSuite() {
        // The service goes before the files, because Windows does not delete a DLL that is still
        // loaded.
        delete service;
        delete boxes;
        const std::wstring scripts = System::FileName::expanded(L"%Script%");
        DeleteFileW((scripts + L"\\testmod.mod2").c_str());
        DeleteFileW((scripts + L"\\sub\\testmod.mod2").c_str());
        // Works only on an empty folder, so the copy inside is deleted first.
        RemoveDirectoryW((scripts + L"\\sub").c_str());
    }

    // Runs the script as an animation effect; gives the placement x it set, or NaN when it failed.
    static float run(const std::string& script) {
        auto effect = ScriptTest::makeScript<Effect::ScriptFilter>(script);
        ScriptTest::ScriptObject scene(effect);
        // No test expects -1000, so a run that succeeds without writing the placement is noticed.
        scene.context.baseView.x = -1000;
        auto image = std::make_shared<Media::ResourceBuffer>(4, 4);
        // NaN equals nothing, itself included, so a failed run can never pass an EXPECT_EQ on its
        // result.
        return effect->filterVideo(scene.context, image) ? scene.context.baseView.x : NAN;
    }

    static inline Plugin::ScriptModuleService* service = nullptr;
    static inline std::string* boxes = nullptr;
    static inline bool loggerReady = false;
};

TEST_F(ScriptModules, RegisteredOnceWithTheDuplicateRefused) {
    const auto* module = service->findModule(L"testmod");
    ASSERT_NE(module, nullptr);
    // The same five functions are counted from the script side by the first case of
    // CallsFromScripts.
    EXPECT_EQ(module->functions().size(), 5u);
    EXPECT_NE(boxes->find("Duplicate effects with the same key exist."), std::string::npos) << *boxes;
    const auto list = service->getModuleInfoList();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].information, L"test module");
    EXPECT_EQ(list[0].kind, 5);
}

TEST_F(ScriptModules, CallsFromScripts) {
    struct Case {
        const char* script;
        float x;
    };
    // sum returns the total and the number of arguments: 3.5 * 10 + 2 = 37. Its third argument
    // counts as a whole number, so 1 + 2 + 3.9 gives 6. For pair, plain copies would add up to 13,
    // so 19 shows that the module returns changed values; an argument that is not a table gives
    // defaults instead of an error.
    const Case cases[] = {
        {"local n = 0 for _ in pairs(obj.module('testmod')) do n = n + 1 end obj.ox = n", 5},
        {"local s, n = obj.module('testmod').sum(1.5, 2) obj.ox = s * 10 + n", 37},
        {"local s, n = obj.module('testmod').sum(1, 2, 3.9) obj.ox = s", 6},
        {"local t, x = obj.module('testmod').pair({1, 2, 3, x = 7}) obj.ox = t[1] + t[2] + t[3] + x", 19},
        {"local t, x = obj.module('testmod').pair(5) obj.ox = #t + t[1] + x", 3},
        {"local t, x = obj.module('testmod').pair('text') obj.ox = t[3] + x", 0},
        {"local ok, e = pcall(obj.module('testmod').fail) obj.ox = (not ok and e:find('module refused the input')) and 1 or 0", 1},
        {"local ok = pcall(obj.module, 'none') obj.ox = ok and 1 or 0", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(run(c.script), c.x);
    }
}

// The module got its log and configuration handles when it loaded and keeps using them.
TEST_F(ScriptModules, LogAndConfigurationHandles) {
    // Recorded in SetUpTestSuite, since the line was logged long before this test's own capture
    // began.
    EXPECT_TRUE(loggerReady);
    LogCapture log;
    // The sum 8438016 is below 2^24, so a float placement holds it exactly and the comparison
    // needs no tolerance.
    EXPECT_EQ(run("local colour, data = obj.module('testmod').settings() obj.ox = colour + (data and 1 or 0)"),
              float(0x80C0FF + 1));
    EXPECT_TRUE(log.contains("[WARN] [Plugin::testmod.mod2] called from a script"));
}

TEST_F(ScriptModules, FaultEndsOnlyItsRun) {
    LogCapture log;
    // The assignment after the crash must not run: the result is NaN, not 1.
    EXPECT_TRUE(std::isnan(run("obj.module('testmod').crash() obj.ox = 1")));
    EXPECT_TRUE(log.containsAcrossLines("structured exception"));
    // A call on the same service after the fault shows that the module is still usable.
    EXPECT_EQ(run("obj.ox = obj.module('testmod').sum(2, 3)"), 5.0f);
}

}  // namespace
