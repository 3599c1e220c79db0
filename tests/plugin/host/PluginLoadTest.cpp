// Loading plug-in DLLs: the handles a DLL gets, the load sequence and every way a DLL can fail
// while it loads, through the program's own loading code.
#include <gtest/gtest.h>

#include "../../common/ComEnvironment.h"
#include "../../core/LogCapture.h"
#include "PluginTestFiles.h"
#include "dll/probe_results.h"
#include "core/SettingService.h"
#include "core/SettingValue.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "plugin/PluginDll.h"
#include "plugin/PluginHandle.h"

namespace {

using PluginHostTest::builtPlugin;

using ProbeResults = PROBE_RESULTS;

// Keeps the settings and both handle lists alive for one test. Declare it before any PluginModule:
// locals are destroyed in reverse order, so the DLL is then released while the objects behind its
// handles still exist.
struct Handles {
    System::Singleton<Setting::SettingService>::Holder settings;
    System::Singleton<Plugin::LogHandleList>::Holder logs;
    System::Singleton<Plugin::ConfigHandleList>::Holder configs;
    // Puts the raw text into the style settings. Call it before the DLL is loaded, so that the
    // values are there when the plug-in asks for them.
    void style(const char* section, const char* key, const char* value) {
        settings->styleConfig().getOrCreateValue(section, key).text = value;
    }
};

}  // namespace

TEST(PluginLoad, HandlesServeLogLinesAndStyleValues) {
    Handles handles;
    handles.style("Color", "ProbeColor", "ff0000,00ff00,0000ff");
    handles.style("Layout", "ProbeSize", "17");
    // Size and family share one value, split at the comma: 20.5 and "Noto Sans CJK JP" are
    // expected back separately below.
    handles.style("Font", "ProbeFont", "20.5,Noto Sans CJK JP");
    LogCapture log;
    const char* place = "Plugin::FilterPlugin::FilterPlugin";
    ProbeResults* results = nullptr;
    {
        Plugin::PluginModule module(builtPlugin(L"probe.kvf2"), place);
        // The results live inside the DLL, so the pointer is good only while the module is loaded;
        // all reads stay within this block. The cast goes through void* because the export has
        // another function type.
        results = reinterpret_cast<ProbeResults* (*)()>(reinterpret_cast<void*>(module.find("ProbeResults")))();
        ASSERT_NE(results, nullptr);
        EXPECT_EQ(results->version, 2003200u);
        EXPECT_EQ(std::wstring(results->appData), System::FileName::expanded(L"%AppData%\\"));
        EXPECT_TRUE(results->translateSame);
        EXPECT_EQ(results->color, 0xff0000);
        // The value holds three colours; the first is ff0000, and an index past the third must
        // give 0.
        EXPECT_EQ(results->colorCount, 3);
        EXPECT_EQ(results->colorPastEnd, 0);
        EXPECT_EQ(results->layout, 17);
        EXPECT_EQ(std::wstring(results->defaultFont), Setting::defaultFontFamily.get());
        EXPECT_EQ(results->defaultSize, 13.0f);
        EXPECT_EQ(std::wstring(results->font), L"Noto Sans CJK JP");
        EXPECT_EQ(results->fontSize, 20.5f);
        // Still 0 here, as the clean-up call is due only when the module is released.
        EXPECT_EQ(results->uninitialized, 0);
    }
    EXPECT_TRUE(log.contains("LoadLibrary: ")) << "the load is logged";
    // Each level has its own tag, and the source is "Plugin::" followed by the DLL's file name.
    EXPECT_TRUE(log.contains("[PLUGIN] [Plugin::probe.kvf2] plugin level line"));
    EXPECT_TRUE(log.contains("[INFO] [Plugin::probe.kvf2] info level line"));
    EXPECT_TRUE(log.contains("[WARN] [Plugin::probe.kvf2] warn level line"));
    EXPECT_TRUE(log.contains("[ERROR] [Plugin::probe.kvf2] error level line"));
}

TEST(PluginLoad, UninitializeRunsOnceAtRelease) {
    Handles handles;
    // The DLL stays mapped while a second reference holds it, so its counter can be read.
    HMODULE keep = LoadLibraryW(builtPlugin(L"probe.kvf2").c_str());
    auto* results = reinterpret_cast<ProbeResults* (*)()>(reinterpret_cast<void*>(GetProcAddress(keep, "ProbeResults")))();
    // The counter belongs to the mapped DLL and may not start at 0, so the test compares the
    // change, not the value.
    const int before = results->uninitialized;
    { Plugin::PluginModule module(builtPlugin(L"probe.kvf2"), "Plugin::FilterPlugin::FilterPlugin"); }
    EXPECT_EQ(results->uninitialized, before + 1);
    // Drops the extra reference last; the results must not be read after this.
    FreeLibrary(keep);
}

// Each failing DLL: the exception's text names the call, the module and the plug-in, the DLL
// is released again and the program goes on.
TEST(PluginLoad, FailuresNameCallModuleAndPlugin) {
    Handles handles;
    struct Case {
        const wchar_t* dll;
        // Every part must occur somewhere in the message; their order is not checked.
        std::vector<std::string> parts;
    } cases[] = {
        {L"fault_null.kvf2",
         {"(bool (*)(DWORD))initializeProc() structured exception", "Code: 0xC0000005", "Module: fault_null.kvf2",
          "[Place]\nPlugin::FilterPlugin::FilterPlugin()", "[Plugin]\n", "fault_null.kvf2"}},
        {L"fault_init.kvf2", {"initialize plugin failed", "Plugin: ", "fault_init.kvf2"}},
        {L"fault_nowhere.kvf2", {"structured exception", "Module: unknown"}},
        {L"missing.kvf2", {"LoadLibrary"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(System::toUtf8(c.dll));
        // Stays empty if the load unexpectedly succeeds, so every search below then fails and
        // reports it.
        std::string text;
        try {
            // When a constructor throws, the object's own destructor does not run, so the failing
            // load has to release the DLL itself. The handle check below proves that it did.
            Plugin::PluginModule module(builtPlugin(c.dll), "Plugin::FilterPlugin::FilterPlugin");
        } catch (const std::exception& e) {
            text = e.what();
        }
        for (const auto& part : c.parts) EXPECT_NE(text.find(part), std::string::npos) << text;
        // Released after the failure: nothing of it stays mapped.
        EXPECT_EQ(GetModuleHandleW(builtPlugin(c.dll).c_str()), nullptr);
    }
}

TEST(PluginLoad, InvalidTablePointerIsAReportedFault) {
    Handles handles;
    Plugin::PluginModule module(builtPlugin(L"fault_table.kvf2"), "Plugin::FilterPlugin::FilterPlugin");
    // An opaque block that gives the copy its type; the test reads none of its bytes.
    struct Table {
        char bytes[56];
    };
    auto getter = module.require<const Table* (*)()>("GetFilterPluginTable", "Plugin::FilterPlugin::FilterPlugin");
    // The getter only returns the bad pointer and nothing follows it yet, so this call succeeds
    // and the fault comes in copyTable.
    const Table* table = module.call("(FILTER_PLUGIN_TABLE* (*)())proc", "Plugin::FilterPlugin::FilterPlugin",
                                     L"fault_table", [&] { return getter(); });
    std::string text;
    try {
        // Reading through the pointer faults here; it must arrive as an ordinary exception that
        // names the copy and the place.
        module.copyTable(table, "Plugin::FilterPlugin::initializeFilterPlugin", L"fault_table");
    } catch (const std::exception& e) {
        text = e.what();
    }
    EXPECT_NE(text.find("memcpy() structured exception"), std::string::npos) << text;
    EXPECT_NE(text.find("Plugin::FilterPlugin::initializeFilterPlugin()"), std::string::npos) << text;
    // After its first fault the module is not called again.
    EXPECT_TRUE(module.faulted());
    try {
        // The same getter worked a moment ago, so a failure now can come only from the module's
        // fault state, which the message confirms.
        module.call("again", "test", L"fault_table", [&] { return getter(); });
        ADD_FAILURE() << "a faulted module was called";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("plugin disabled after fault"), std::string::npos);
    }
}
