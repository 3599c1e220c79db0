#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "LogCapture.h"
#include "TestFiles.h"
#include "core/IniFile.h"
#include "core/Text.h"

using namespace System;

namespace {

std::string text(const IniFile::VALUE& v) { return v.text; }

}  // namespace

TEST(IniFile, GrammarKeepsTextAsWrittenAndWarnsAboutBadLines) {
    TempFile file(L"%AppData%\\grammar.ini",
                  "\xEF\xBB\xBF[Top]\r\n"        // 1: the byte-order mark is not skipped: illegal line
                  "before=section\n"              // 2: no section yet: illegal
                  "[S]\r\n"                       // 3
                  " key = value \r\n"             // 4: spaces stay
                  "=empty key\n"                  // 5
                  "a=b=c\r\n"                     // 6: the key ends at the first "="
                  "; comment\n"                   // 7
                  " ; not a comment\n"            // 8: illegal (no "=")
                  "\n"                            // 9
                  "Case=upper\r\r\n"              // 10
                  "case=lower\n"                  // 11: keys are case-sensitive
                  "Case=second\n"                 // 12: duplicate, the first stays
                  "[]\n"                          // 13
                  "orphan=1\n");                  // 14: after "[]": illegal
    LogCapture capture;
    IniFile ini;
    ini.loadFile(L"%AppData%\\grammar.ini");

    auto s = ini.getSection("S");
    EXPECT_EQ(text(s.findValue(" key ")), " value ");
    EXPECT_EQ(text(s.findValue("")), "empty key");
    EXPECT_EQ(text(s.findValue("a")), "b=c");
    EXPECT_EQ(text(s.findValue("Case")), "upper");
    EXPECT_EQ(text(s.findValue("case")), "lower");
    EXPECT_EQ(s.findValue("Case").line, 10);
    EXPECT_EQ(s.values().size(), 5u);
    EXPECT_FALSE(ini.hasSection("Top"));
    EXPECT_FALSE(ini.hasSection("\xEF\xBB\xBF[Top]"));

    std::string shown = toAnsi(L"%AppData%\\grammar.ini");
    std::string full = toAnsi(ini.path());
    for (int line : {1, 2, 8, 14})
        EXPECT_TRUE(capture.contains("[WARN] [System::IniFile::loadFile] ini file line illegal format. file=" + shown +
                                     "(line " + std::to_string(line) + ")"))
            << line;
    EXPECT_TRUE(capture.contains("ini file parameter duplicate key? file=" + full + "(line 12) section=S key=Case"));
    EXPECT_EQ(capture.lines().size(), 5u);
}

TEST(IniFile, MergeAddsOnlyWhatIsMissingWithoutWarnings) {
    TempFile data(L"%AppData%\\merge-data.ini", "[A]\r\nx=data\r\nonlyData=1\r\n");
    TempFile install(L"%AppData%\\merge-install.ini", "[A]\r\nx=install\r\nonlyInstall=2\r\n[B]\r\ny=3\r\n");
    LogCapture capture;
    IniFile ini;
    ini.loadFile(L"%AppData%\\merge-data.ini");
    ini.loadFile(L"%AppData%\\merge-install.ini", true);
    EXPECT_EQ(text(ini.getSection("A").findValue("x")), "data");
    EXPECT_EQ(text(ini.getSection("A").findValue("onlyData")), "1");
    EXPECT_EQ(text(ini.getSection("A").findValue("onlyInstall")), "2");
    EXPECT_EQ(text(ini.getSection("B").findValue("y")), "3");
    EXPECT_EQ(ini.path(), FileName::expanded(L"%AppData%\\merge-data.ini"));  // the merge keeps the path
    EXPECT_FALSE(capture.contains("WARN"));

    // A missing file in replace mode leaves an empty document and logs nothing.
    ini.loadFile(L"%AppData%\\no-such-file.ini");
    EXPECT_TRUE(ini.sections().empty());
    EXPECT_FALSE(capture.contains("WARN"));
}

TEST(IniFile, TypedReaders) {
    TempFile file(L"%AppData%\\typed.ini",
                  "[T]\r\nempty=\r\nabc=abc\r\nint=12px\r\nneg= -7\r\nbig=2147483648\r\nfloat=0x1p3\r\ninf=inf\r\n"
                  "huge=1e40\r\ncolor= FF8000 \r\nalpha=00FF0080\r\nshort=FF80\r\nnothex=GG0000\r\nlist=1,,2\r\n");
    IniFile ini;
    ini.loadFile(L"%AppData%\\typed.ini");
    auto t = ini.getSection("T");
    auto v = [&](const char* key) -> const IniFile::VALUE& { return t.findValue(key); };
    std::string note = "[Note]\nfile=" + toAnsi(ini.path());

    EXPECT_EQ(v("empty").toIntOr(1), 1);
    EXPECT_EQ(v("int").toInt(), 12);
    EXPECT_EQ(v("neg").toIntOr(0), -7);
    EXPECT_EQ(v("float").toFloat(), 8.0f);
    EXPECT_TRUE(std::isinf(v("inf").toFloatOr(0)));
    EXPECT_EQ(v("huge").toDouble(), 1e40);
    EXPECT_EQ(v("empty").toFloatOr(2.5f), 2.5f);
    EXPECT_EQ(toUtf8(v("empty").toStringOr(L"d")), "d");
    EXPECT_EQ(toUtf8(t.findValue("missing").toStringOr(L"m")), "m");
    RGBA orange = v("color").toRGBA();
    EXPECT_EQ(orange.r, 1.0f);
    EXPECT_NEAR(orange.g, 0.50196f, 1e-5);
    EXPECT_EQ(orange.b, 0.0f);
    EXPECT_EQ(orange.a, 1.0f);
    EXPECT_NEAR(v("alpha").toRGBAOr({}).a, 128 / 255.0f, 1e-6);
    EXPECT_EQ(colorToRGB(orange), 0xFF8000u);

    struct Failure {
        const char* key;
        std::function<void(const IniFile::VALUE&)> read;
        std::string message;
        int line;
    } failures[] = {
        {"abc", [](auto& x) { x.toIntOr(1); }, "ini file parameter invalid format(int).", 3},
        {"empty", [](auto& x) { x.toInt(); }, "ini file parameter invalid format(int) or undefined.", 2},
        {"big", [](auto& x) { x.toIntOr(0); }, "ini file parameter invalid format(int).", 6},
        {"huge", [](auto& x) { x.toFloatOr(0); }, "ini file parameter invalid format(float).", 9},
        {"abc", [](auto& x) { x.toDouble(); }, "ini file parameter invalid format(double) or undefined.", 3},
        {"empty", [](auto& x) { x.toString(); }, "ini file parameter invalid format(UTF8) or undefined.", 2},
        {"short", [](auto& x) { x.toRGBA(); }, "ini file parameter invalid format(RGB) or undefined.", 12},
        {"nothex", [](auto& x) { x.toRGBAOr({}); }, "ini file parameter invalid format(RGB).", 13},
    };
    for (const auto& f : failures) {
        std::string error = errorOf([&] { f.read(v(f.key)); });
        EXPECT_EQ(error.rfind(f.message + "\n\n" + note + "(line " + std::to_string(f.line) + ") section=T key=" + f.key +
                                  "\n\n[Place]\nSystem::IniFile::VALUE::to",
                              0),
                  0u)
            << error;
    }
    EXPECT_EQ(errorOf([&] { (void)t.getValue("missing"); }),
              "ini file parameter undefined.\n\n[Note]\n section=T key=missing\n\n[Place]\n"
              "System::IniFile::SectionRef::getValue()");

    // Split parts keep the location of the value they were cut from.
    auto parts = v("list").split(",");
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[1].text, "");
    EXPECT_EQ(parts[1].toIntOr(5), 5);
    EXPECT_EQ(toAnsi(parts[2].makePlaceText()), "file=" + toAnsi(ini.path()) + "(line 14) section=T key=list");
    EXPECT_EQ(v("empty").split(",").size(), 1u);
}

TEST(IniFile, CodePageLinesAndIndexedSections) {
    TempFile file(L"%AppData%\\ansi.ini", "[Scene.3]\r\nname=caf\xE9\r\n");
    IniFile ini;
    ini.loadFile(L"%AppData%\\ansi.ini", false, true);
    EXPECT_EQ(toUtf8(ini.getIndexedSection("Scene", 3).findValue("name").toString()), toUtf8(L"caf" + fromAnsi("\xE9")));
    ini.loadFile(L"%AppData%\\ansi.ini");  // read as UTF-8 the byte is invalid and replaced
    EXPECT_EQ(toUtf8(ini.getSection("Scene.3").findValue("name").toString()), "caf\xEF\xBF\xBD");
    EXPECT_TRUE(ini.getIndexedSection("Scene", 4).values().empty());
}

TEST(IniFile, MemoryTextWarnsWithLineNumbers) {
    LogCapture capture;
    IniFile ini;
    ini.loadMemory("[S]\nk=1\nk=2\nbad\n");
    EXPECT_EQ(ini.getSection("S").findValue("k").text, "1");
    EXPECT_TRUE(capture.contains("[System::IniFile::loadMemory] parameter duplicate key? line=3"));
    EXPECT_TRUE(capture.contains("[System::IniFile::loadMemory] illegal format. line=4"));
}

TEST(IniFile, SaveWritesCrlfLinesAndReadsBackTheSame) {
    std::wstring path = FileName::expanded(L"%AppData%\\saved.ini");
    {
        IniFile ini;
        ini.getOrCreateValue("One", " k ").text = " v=1 ";
        ini.getOrCreateValue("One", "jp").text = toUtf8(L"日本語");
        ini.getOrCreateValue("Two", "").text = "";
        ini.saveFile(path);
        IniFile back;
        back.loadFile(path);
        ASSERT_EQ(back.sections().size(), 2u);
        for (const auto& [name, section] : ini.sections()) {
            auto other = back.getSection(name);
            ASSERT_EQ(other.values().size(), section.size());
            for (const auto& [key, value] : section) EXPECT_EQ(other.findValue(key).text, value.text) << key;
        }
    }
    IniFile single;
    single.getOrCreateValue("S", "k").text = "v";
    single.saveFile(path);
    EXPECT_EQ(readBytes(path), "[S]\r\nk=v\r\n");
    EXPECT_FALSE(fileExists(path + L".tmp"));
    DeleteFileW(path.c_str());
}

TEST(IniFile, FailedSaveKeepsThePreviousFile) {
    std::wstring path = FileName::expanded(L"%AppData%\\keep.ini");
    writeBytes(path, "[Old]\r\nk=1\r\n");
    CreateDirectoryW((path + L".tmp").c_str(), nullptr);  // the temporary file cannot be created
    IniFile ini;
    ini.getOrCreateValue("New", "k").text = "2";
    EXPECT_FALSE(errorOf([&] { ini.saveFile(path); }).empty());
    EXPECT_EQ(readBytes(path), "[Old]\r\nk=1\r\n");
    RemoveDirectoryW((path + L".tmp").c_str());

    // A writer that fails midway leaves the old file and no temporary file behind.
    EXPECT_FALSE(errorOf([&] {
                     IniFile::Save save(path);
                     save.writeSection("Half");
                     throw std::runtime_error("disk full");
                 }).empty());
    EXPECT_EQ(readBytes(path), "[Old]\r\nk=1\r\n");
    EXPECT_FALSE(fileExists(path + L".tmp"));

    // A file the user made read-only keeps its bytes and the attribute: a rename over it would
    // succeed on some systems.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_NE(errorOf([&] { ini.saveFile(path); }).find("the file is read-only."), std::string::npos);
    EXPECT_EQ(readBytes(path), "[Old]\r\nk=1\r\n");
    EXPECT_TRUE(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(fileExists(path + L".tmp"));
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);

    // Saving at destruction replaces the file.
    {
        IniFile doc;
        doc.loadFile(path);
        doc.getOrCreateValue("Old", "k").text = "3";
        doc.setSaveOnDestroy(true);
    }
    EXPECT_EQ(readBytes(path), "[Old]\r\nk=3\r\n");
    DeleteFileW(path.c_str());
}

TEST(IniFile, SavingTheLinesTheFileHoldsLeavesItUntouched) {
    std::wstring path = FileName::expanded(L"%AppData%\\same.ini");
    writeBytes(path, "[S]\r\nk=v\r\n");
    auto writeTime = [&] {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
        return (uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    };
    auto ageFile = [&] {  // an old stamp, so that any rewrite shows
        HANDLE h = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        FILETIME old{0x10000000u, 0x01d00000u};
        SetFileTime(h, nullptr, nullptr, &old);
        CloseHandle(h);
    };
    ageFile();
    const uint64_t before = writeTime();
    IniFile same;
    same.getOrCreateValue("S", "k").text = "v";
    same.saveFile(path);
    EXPECT_EQ(writeTime(), before);
    EXPECT_FALSE(fileExists(path + L".tmp"));

    IniFile changed;  // one line more: written as before
    changed.getOrCreateValue("S", "k").text = "v";
    changed.getOrCreateValue("S", "n").text = "2";
    changed.saveFile(path);
    EXPECT_NE(readBytes(path).find("n=2\r\n"), std::string::npos);
    EXPECT_NE(writeTime(), before);
    EXPECT_FALSE(fileExists(path + L".tmp"));

    // Many keys set in another order are the same lines, so the file stays as it is.
    IniFile forward, backward;
    for (int i = 0; i < 64; ++i) {
        forward.getOrCreateValue("S" + std::to_string(i % 5), "k" + std::to_string(i)).text = std::to_string(i);
        const int j = 63 - i;
        backward.getOrCreateValue("S" + std::to_string(j % 5), "k" + std::to_string(j)).text = std::to_string(j);
    }
    forward.saveFile(path);
    const std::string written = readBytes(path);
    ageFile();
    const uint64_t stamp = writeTime();
    backward.saveFile(path);
    EXPECT_EQ(readBytes(path), written);
    EXPECT_EQ(writeTime(), stamp);
    EXPECT_EQ(written.rfind("[S0]\r\nk0=0\r\n", 0), 0u) << written.substr(0, 40);
    DeleteFileW(path.c_str());
}
