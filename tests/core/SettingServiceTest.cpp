/*
 * Checks how settings reach the program and how they get back to disk. Settings text is first
 * loaded from memory into plain variables; later tests start real service runs over files placed
 * in the user's data folder and compare what the settings, log and edit services report. Files
 * have to be in place before the settings service starts, and the service has to be gone before
 * its output is read, so guards and holders sit in blocks that fix this order. The last test
 * launches the program itself and reads the box it shows.
 */
#include <gtest/gtest.h>

#include "LogCapture.h"
#include "TestFiles.h"
#include "core/Config.h"
#include "core/File.h"
#include "core/Log.h"
#include "core/Process.h"
#include "core/SettingService.h"
#include "core/SettingValue.h"
#include "core/Text.h"
#include "project/EditService.h"

using namespace System;
using Setting::SettingService;

namespace {

const std::wstring kUserFile = L"%AppData%\\kelvra2.ini";

// Starts a run with the given user settings file (none when empty) and removes it afterwards.
struct UserFile {
    std::wstring path = FileName::expanded(kUserFile);
    // An empty text leaves no file at all, which is how a first start is staged.
    explicit UserFile(const std::string& bytes = {}) {
        // A file left by an interrupted run would otherwise supply its values to this one.
        DeleteFileW(path.c_str());
        if (!bytes.empty()) writeBytes(path, bytes);
    }
    // Tests declare this guard before their service holders, so the services go first and the file
    // written on their way out is removed too.
    ~UserFile() { DeleteFileW(path.c_str()); }
};

}  // namespace

// Numbers are read as far as they parse: 12px gives 12 and 2.5e1x gives 25, while abc and an empty
// text hold no number and leave the default.
TEST(Config, LoadsPartialTextAndStoresEveryKey) {
    IniFile doc;
    doc.loadMemory("[G]\nint=12px\nletters=abc\nempty=\nfloat=2.5e1x\nstring=\nother=kept\n");
    int32_t i = 0, letters = 0, empty = 0, missing = 0;
    float f = 0, fallbackFloat = 0;
    std::wstring s = L"x", missingString;
    {
        Config group("G");
        group.add("int", &i, 1).add("letters", &letters, 2).add("empty", &empty, 3).add("missing", &missing, 4);
        group.add("float", &f, 0.0f).add("fallbackFloat", &fallbackFloat, 120.0f);
        group.add("string", &s, L"default").add("missingString", &missingString, L"default");
        group.load(&doc);
        EXPECT_EQ(i, 12);
        EXPECT_EQ(letters, 2);
        EXPECT_EQ(empty, 3);
        EXPECT_EQ(missing, 4);
        EXPECT_EQ(f, 25.0f);
        EXPECT_EQ(fallbackFloat, 120.0f);
        EXPECT_EQ(toUtf8(s), "");  // an empty text is a value, not a missing key
        EXPECT_EQ(toUtf8(missingString), "default");
        // Changed after the load, so the stored text can show that the variables' current values
        // are written, not the ones read.
        i = -5;
        s = L"日本";
        // A second group in the same section with other keys.
        Config second("G");
        int32_t extra = 0;
        second.add("extra", &extra, 9).load(&doc);
    }
    // Groups write to the document when their block ends, so the section is read only here. A
    // float is stored with six decimals, and the key other, which no group names, is left alone.
    auto g = doc.getSection("G");
    EXPECT_EQ(g.findValue("int").text, "-5");
    EXPECT_EQ(g.findValue("fallbackFloat").text, "120.000000");
    EXPECT_EQ(g.findValue("string").text, toUtf8(L"日本"));
    EXPECT_EQ(g.findValue("missing").text, "4");
    EXPECT_EQ(g.findValue("extra").text, "9");
    EXPECT_EQ(g.findValue("other").text, "kept");

    // A missing section gives all defaults and is created with every key at the store.
    {
        Config group("New");
        int32_t v = 0;
        group.add("v", &v, 7).load(&doc);
        EXPECT_EQ(v, 7);
    }
    EXPECT_EQ(doc.getSection("New").findValue("v").text, "7");
}

TEST(SettingService, FirstStartWritesEveryGroupWithItsDefaults) {
    UserFile user;
    {
        // Holders go in reverse order at the end of the block: edit and log first, the settings
        // service last.
        Singleton<SettingService>::Holder settings;
        Singleton<Log>::Holder log;
        Singleton<Edit::EditService>::Holder edit;
        EXPECT_EQ(settings->projectDefaults().width, 1920);
        EXPECT_EQ(log->settings().maxViewLine, 200);
        EXPECT_EQ(toUtf8(edit->settings().customMoveFrameA), "5f");
        EXPECT_EQ(settings->dpiScale(), 1.0f);
        EXPECT_GT(settings->memoryMB(), 0);
        EXPECT_GT(settings->measurements().counterFrequency, 0);
        // These two differ from their defaults, so finding 7 and 3 in the file, and again in the
        // next run, proves the live values were saved.
        edit->settings().mediaMoveDelta = 7;
        log->settings().maxFileNum = 3;
        EXPECT_FALSE(fileExists(user.path));  // written only when the service goes
    }
    std::string bytes = readBytes(user.path);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes[0], '[');  // no byte-order mark
    // Each line feed needs a carriage return before it; the first bare one ends the test.
    for (size_t lf = bytes.find('\n'); lf != std::string::npos; lf = bytes.find('\n', lf + 1))
        ASSERT_EQ(bytes[lf - 1], '\r');

    IniFile written;
    written.loadFile(user.path);
    struct Entry {
        const char *section, *key, *value;
    } expected[] = {
        {"Logger", "MaxViewLine", "200"},   {"Logger", "MaxFileNum", "3"},        {"Logger", "ViewLogLevel", "2"},
        {"Logger", "FileLogLevel", "4"},    {"Logger", "DebuggerLogLevel", "0"},  {"Edit", "ProjectWidth", "1920"},
        {"Edit", "ProjectAudioRate", "44100"}, {"Edit", "TempoBeatPerMinute", "120.000000"},
        {"Edit", "TempoOffsetTime", "0.000000"}, {"Edit", "GridX", "16,-16"},   {"Edit", "DragAutoScrollRatio", "50"},
        {"Edit", "AutoBackupFileMax", "20"}, {"Edit", "CustomMoveFrameA", "5f"}, {"Edit", "OutputCompleteSoundFile", ""},
        {"Edit", "MediaMoveDelta", "7"},    {"Direct3D", "HighDpiMode", ""},
    };
    // Two of the expected texts are empty, so the key's presence is checked before its text.
    for (const auto& e : expected) {
        auto section = written.getSection(e.section);
        ASSERT_TRUE(section.values().count(e.key)) << e.section << " " << e.key;
        EXPECT_EQ(section.findValue(e.key).text, e.value) << e.section << " " << e.key;
    }
    // The table above names all five Logger keys but only ten of the 46 in Edit; the exact counts
    // catch a key that is added or dropped elsewhere.
    EXPECT_EQ(written.getSection("Logger").values().size(), 5u);
    EXPECT_EQ(written.getSection("Edit").values().size(), 16u + 30u);

    // The next run reads the stored values back.
    Singleton<SettingService>::Holder settings;
    Singleton<Log>::Holder log;
    Singleton<Edit::EditService>::Holder edit;
    EXPECT_EQ(edit->settings().mediaMoveDelta, 7);
    EXPECT_EQ(log->settings().maxFileNum, 3);
}

TEST(SettingService, DataFolderWinsAndStyleSizesScaleWithDpi) {
    UserFile user;
    // Has to exist before the service starts. Some keys override installed values, others (A, B,
    // C, Bad, F, G) are there for the scaling below.
    TempFile style(L"%AppData%\\style.conf",
                   "[Layout]\r\nFooterHeight=30\r\nA=24\r\nB=1\r\nC=0\r\nBad=x\r\nExplorerWindowNum=1\r\n"
                   "[Font]\r\nF=9,Family,Extra\r\nG=10\r\nDefaultFamily=Noto Sans\r\n[Color]\r\nLogWarn=102030\r\n");
    Singleton<SettingService>::Holder settings;
    // Data folder values first, the installation's files for what the data folder lacks.
    EXPECT_EQ(Setting::footerHeight.get(), 30);
    EXPECT_EQ(Setting::scrollBarSize.get(), 20);
    EXPECT_EQ(Setting::settingItemHeight.get(), 22);
    EXPECT_EQ(Setting::settingItemHeight2.get(), 24);
    EXPECT_EQ(toUtf8(Setting::defaultFontFamily.get()), "Noto Sans");
    EXPECT_EQ(settings->layout().findValue("LayerHeight").text, "24");
    {
        // The log takes its colours when it starts: LogWarn is read as hexadecimal 102030, and
        // LogError, absent here, keeps the installation's colour.
        Singleton<Log>::Holder log;
        EXPECT_EQ(Log::typeWarn.color, 0x102030u);
        EXPECT_EQ(Log::typeError.color, 0xFF7F7Fu);
    }

    // 144 / 96 gives the factor 1.5. Halves go up, so 1 becomes 1.5 and then 2, and 9 becomes 13.5
    // and then 14; a zero size comes out as 1. Text that is no number stays, as does
    // ExplorerWindowNum, which is a count and not a size. A font entry keeps its family but loses
    // the third part.
    settings->applyDpiScale(144);
    EXPECT_EQ(settings->dpiScale(), 1.5f);
    struct Scaled {
        const char *section, *key, *value;
    } scaled[] = {
        {"Layout", "A", "36"},  {"Layout", "B", "2"},  {"Layout", "C", "1"},          {"Layout", "Bad", "x"},
        {"Layout", "FooterHeight", "45"}, {"Layout", "ExplorerWindowNum", "1"},      {"Font", "F", "14,Family"},
        {"Font", "G", "15"},    {"Font", "DefaultFamily", "Noto Sans"},              {"Font", "Log", "14,Yu Gothic UI"},
    };
    for (const auto& e : scaled)
        EXPECT_EQ(settings->styleConfig().getSection(e.section).findValue(e.key).text, e.value) << e.key;
}

TEST(SettingService, HighDpiModeIsReadFromTheUserSettings) {
    {
        UserFile user("[Direct3D]\r\nHighDpiMode=abc\r\n");
        // The exception leaves the service's start, so no holder is used here; only the beginning
        // of the message is compared, since a machine-dependent path follows file=.
        std::string error = errorOf([] { Singleton<SettingService>::acquire(); });
        EXPECT_EQ(error.rfind("ini file parameter invalid format(int).\n\n[Note]\nfile=", 0), 0u) << error;
        EXPECT_NE(error.find("section=Direct3D key=HighDpiMode"), std::string::npos) << error;
        // A failed start must leave no half-built instance behind, or the holder below could not
        // begin afresh.
        EXPECT_EQ(Singleton<SettingService>::instance(), nullptr);
    }
    UserFile user("[Direct3D]\r\nHighDpiMode=1\r\n");
    Singleton<SettingService>::Holder settings;
    // The expected numbers hold for a system running at 96 DPI, so other machines skip them.
    if (GetDpiForSystem() == 96) {
        EXPECT_EQ(settings->dpiScale(), 1.0f);
        EXPECT_EQ(settings->layout().findValue("LayerHeight").text, "24");
    }
}

TEST(SettingService, KeyRepeatTimesFollowTheSystemSettings) {
    int oldDelay = 0;
    DWORD oldSpeed = 0;
    // These values belong to the whole user session, so they are read first and put back at the
    // end.
    SystemParametersInfoW(SPI_GETKEYBOARDDELAY, 0, &oldDelay, 0);
    SystemParametersInfoW(SPI_GETKEYBOARDSPEED, 0, &oldSpeed, 0);
    UserFile user;
    // Set before the service starts, so that it measures them. Delay 0 is the shortest Windows
    // offers, about 250 ms, and speed 31 the fastest. The final 0 keeps the change out of the user
    // profile.
    SystemParametersInfoW(SPI_SETKEYBOARDDELAY, 0, nullptr, 0);
    SystemParametersInfoW(SPI_SETKEYBOARDSPEED, 31, nullptr, 0);
    {
        Singleton<SettingService>::Holder settings;
        EXPECT_EQ(settings->measurements().keyRepeatDelay, 250);
        EXPECT_EQ(settings->measurements().keyRepeatInterval, 30);
    }
    // The set calls take the value itself in the second argument, where the get calls take a
    // pointer in the third.
    SystemParametersInfoW(SPI_SETKEYBOARDDELAY, UINT(oldDelay), nullptr, 0);
    SystemParametersInfoW(SPI_SETKEYBOARDSPEED, oldSpeed, nullptr, 0);
}

TEST(SettingService, ThreadPriorityComesFromTheSystemConfiguration) {
    UserFile user;
    struct Case {
        const char* line;
        int expected;
    } cases[] = {{"MainThreadPriority=1", 1}, {"MainThreadPriority=0", 0}, {"MainThreadPriority=abc", 0},
                 {"Other=2", 0}, {"MainThreadPriority=99", 0}};
    for (const auto& c : cases) {
        // Each case gets its own file and its own service run; the file is declared first so that
        // the service finds it.
        TempFile system(L"%AppData%\\system.conf", std::string("[Config]\r\n") + c.line + "\r\n");
        Singleton<SettingService>::Holder settings;
        // The qualified name is the program's function, which looks up the key; the plain call
        // below is the Windows one.
        System::Process::SetThreadPriority("MainThreadPriority");
        EXPECT_EQ(GetThreadPriority(GetCurrentThread()), c.expected) << c.line;
        // Without this reset the 1 of the first case would still be in force, and the cases
        // expecting 0 would read it.
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
    }
}

TEST(SettingService, StyleWithoutARequiredKeyStopsTheStart) {
    std::wstring install = makePrivateInstall(L"install-nostyle", {L"system.conf", L"effect.conf"});
    ASSERT_FALSE(install.empty());
    // Two layout keys are given and SettingItemHeight is left out on purpose; the message has to
    // name that key.
    writeBytes(install + L"\\style.conf", "[Layout]\r\nExplorerHeaderHeight=24\r\nListItemHeight=24\r\n");

    std::wstring modal = install + L"\\modal.txt";
    DeleteFileW(modal.c_str());
    const wchar_t* before = _wgetenv(L"KELVRA2_UNATTENDED");
    // Copied at once, because changing the variable may invalidate the pointer. An unset variable
    // becomes an empty text, which removes it again on restore.
    std::wstring previous = before ? before : L"";
    _wputenv_s(L"KELVRA2_UNATTENDED", modal.c_str());
    STARTUPINFOW si{sizeof si};
    PROCESS_INFORMATION pi{};
    // CreateProcessW may write into its command line, so it gets a modifiable buffer.
    std::wstring command = L"\"" + install + L"\\kelvra2.exe\"";
    BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, install.c_str(), &si, &pi);
    // The child received its copy of the environment at launch, so the old value returns here,
    // ahead of the check that may end the test.
    _wputenv_s(L"KELVRA2_UNATTENDED", previous.c_str());
    ASSERT_TRUE(started);
    EXPECT_EQ(waitForExit(pi), 1u);
    std::string boxes = readBytes(modal);
    // The record writes line breaks as a backslash and an n, hence the doubled backslashes.
    EXPECT_NE(boxes.find("ini file parameter invalid format(int) or undefined.\\n\\n[Note]\\nfile=" +
                         toAnsi(install) + "\\data\\style.conf section=Layout key=SettingItemHeight\\n\\n[Place]\\n"
                                           "System::IniFile::VALUE::toInt()"),
              std::string::npos)
        << boxes;
}
