// The trusted-module list: questions answered through the unattended seam, what "module.ini"
// keeps, and the install kinds of dropped files.
#include <gtest/gtest.h>

#include <cstdlib>

#include "../../core/ModalRecord.h"
#include "PluginTestFiles.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "plugin/ModuleService.h"

namespace {

using PluginHostTest::PluginFolder;
using PluginHostTest::readBytes;

// The path is expanded once, when the program starts, and every test here works on this one real
// file, so each test deletes it at its end.
const std::wstring kTrustFile = System::FileName::expanded(L"%AppData%\\module.ini");

// Sets the process environment, so a list stays in force until the next call; each step sets its
// own before it makes a service.
void answers(const char* list) { _putenv_s("KELVRA2_MODAL_ANSWERS", list); }

std::vector<std::wstring> trustedNames(Plugin::ModuleService& service) {
    std::vector<std::wstring> names;
    const std::wstring root = System::FileName::expanded(L"%Plugin%\\");
    // Cuts the "%Plugin%\" prefix, backslash included, so that sub-folder files come out as
    // "sub\a.kvf2", the form the section names in the ini have.
    for (const auto& path : service.findTrustedPlugins(L"kvf2")) names.push_back(path.substr(root.size()));
    return names;
}

// Joins the two 32-bit halves of the time; the high half is widened before the shift, since
// shifting a 32-bit value by 32 is undefined. The zeroed struct makes a file that can't be read
// give 0.
uint64_t writeTime(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
    return uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
}

// Counts plain substrings, so "a.kvf2" is also found inside "sub\a.kvf2"; tests that count a name
// have to allow for that.
int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(ModuleTrust, AnswersAreKeptPerFolderKeyAndDeclinedFilesAskedAgain) {
    DeleteFileW(kTrustFile.c_str());
    PluginFolder plugins;
    plugins.add(L"probe.kvf2", L"a.kvf2");
    plugins.add(L"probe.kvf2", L"sub\\a.kvf2");
    ModalRecord modal(L"trust-modal.txt");
    {
        answers("6,7");  // trust a.kvf2, decline sub\a.kvf2
        Plugin::ModuleService service;
        EXPECT_EQ(trustedNames(service), (std::vector<std::wstring>{L"a.kvf2"}));
        service.saveTrustList();
    }
    std::string ini = readBytes(kTrustFile);
    EXPECT_NE(ini.find("[a.kvf2]\r\ntrust=1\r\nfingerprint="), std::string::npos) << ini;
    EXPECT_EQ(ini.find("sub"), std::string::npos) << "a declined file is not recorded";
    {
        answers("6");  // only the declined one is asked about again
        Plugin::ModuleService service;
        EXPECT_EQ(trustedNames(service), (std::vector<std::wstring>{L"a.kvf2", L"sub\\a.kvf2"}));
        service.saveTrustList();
    }
    const std::string boxes = modal.boxes();
    // The record covers the whole test: two questions in the first run and one in the second make
    // 3. The declined file is asked about in both runs, hence 2 below.
    EXPECT_EQ(count(boxes, "スクリプト・プラグインの追加"), 3) << boxes;
    EXPECT_EQ(count(boxes, "sub\\a.kvf2"), 2) << boxes;
    ini = readBytes(kTrustFile);
    EXPECT_NE(ini.find("[sub\\a.kvf2]\r\ntrust=1"), std::string::npos) << ini;

    // Nothing new: the file is left as it is.
    const uint64_t before = writeTime(kTrustFile);
    // Lets the clock move on, so that a rewrite would show as a later write time; without the
    // pause a rewritten file could carry the same stamp.
    Sleep(20);
    {
        answers("");
        Plugin::ModuleService service;
        EXPECT_EQ(trustedNames(service).size(), 2u);
        service.saveTrustList();
    }
    EXPECT_EQ(writeTime(kTrustFile), before);
    EXPECT_EQ(count(modal.boxes(), "スクリプト・プラグインの追加"), 3);
    DeleteFileW(kTrustFile.c_str());
}

TEST(ModuleTrust, ReplacedFileIsAskedAgainAndDeletedOneForgotten) {
    DeleteFileW(kTrustFile.c_str());
    PluginFolder plugins;
    plugins.add(L"probe.kvf2", L"a.kvf2");
    plugins.add(L"probe.kvf2", L"b.kvf2");
    ModalRecord modal(L"trust-modal.txt");
    {
        answers("6,6");
        Plugin::ModuleService service;
        EXPECT_EQ(trustedNames(service).size(), 2u);
        service.saveTrustList();
    }
    // Another DLL under the trusted name, and b.kvf2 gone.
    plugins.add(L"fault_init.kvf2", L"a.kvf2");
    // PluginFolder still lists b.kvf2, and its destructor's second delete simply fails. With this
    // file gone only a.kvf2 is left to ask about, so one answer is enough.
    DeleteFileW((plugins.root + L"\\b.kvf2").c_str());
    {
        answers("7");
        Plugin::ModuleService service;
        EXPECT_TRUE(trustedNames(service).empty());
        service.saveTrustList();
    }
    // One question in each run names a.kvf2: the old trust does not carry over to the replaced
    // content.
    EXPECT_EQ(count(modal.boxes(), "a.kvf2"), 2);
    const std::string ini = readBytes(kTrustFile);
    EXPECT_EQ(ini.find("b.kvf2"), std::string::npos) << "an entry not seen in this run is dropped: " << ini;
    DeleteFileW(kTrustFile.c_str());
}

TEST(ModuleTrust, TrustFileWithoutFingerprintsOrWithStrayEntries) {
    PluginFolder plugins;
    plugins.add(L"probe.kvf2", L"a.kvf2");
    plugins.add(L"probe.kvf2", L"c.kvf2");
    {
        // Sections are read by name: a.kvf2, then "b-other" without "trust", which ends the
        // reading, so c.kvf2 after it is not taken as trusted.
        System::File file;
        file.open(kTrustFile, System::File::Write);
        // The order in the file differs from the order of names on purpose: "b-other" stands first
        // here, yet a.kvf2 must still be taken, which fails if sections are read in file order.
        const std::string text = "[b-other]\r\nvalue=1\r\n[a.kvf2]\r\ntrust=1\r\n[c.kvf2]\r\ntrust=1\r\n";
        file.write(text.data(), text.size());
    }
    ModalRecord modal(L"trust-modal.txt");
    answers("7");  // decline c.kvf2 when it is asked about
    Plugin::ModuleService service;
    EXPECT_EQ(trustedNames(service), (std::vector<std::wstring>{L"a.kvf2"}));  // adopted without a question
    EXPECT_EQ(count(modal.boxes(), "c.kvf2"), 1) << modal.boxes();
    EXPECT_EQ(modal.boxes().find("a.kvf2"), std::string::npos) << modal.boxes();
    // Kind 3 is the package kind in the table of the next test; asking for trust in a package is
    // an error, not a question.
    EXPECT_THROW(service.checkTrust(L"x.zip", nullptr, 3), std::exception);
    DeleteFileW(kTrustFile.c_str());
}

TEST(ModuleTrust, InstallKindsAndDestinations) {
    struct Case {
        const wchar_t* name;
        int kind;
    } cases[] = {
        {L"a.kvi2", 1}, {L"A.KVF2", 1}, {L"a.kvo2", 1}, {L"a.kvx2", 1}, {L"m.mod2", 2},   {L"s.anm2", 2},
        {L"s.obj", 2},  {L"s.tra", 2},  {L"x.kv2pkg.zip", 3}, {L"kv2pkg.zip", 3}, {L"x.KV2PKG.zip", 0},
        {L"v2pkg.zip", 0}, {L"a.zip", 0}, {L"a.dll", 0}, {L"noext", 0},
    };
    // Kind 1 goes to the plug-in folder, 2 to the script folder, 3 is a package and 0 can't be
    // installed. "A.KVF2" gives 1 but "x.KV2PKG.zip" gives 0, so only the package ending is
    // case-sensitive. "kv2pkg.zip" matches without a dot before it, while "v2pkg.zip" is one
    // character short.
    for (const auto& c : cases)
        EXPECT_EQ(Plugin::ModuleService::getInstallFileType(c.name), c.kind) << System::toUtf8(c.name);
    // The path keeps its placeholder unexpanded and ends in one backslash, also when the
    // sub-folder is empty.
    EXPECT_EQ(Plugin::ModuleService::getInstallPluginScriptPath(2, L"sub"), L"%Script%\\sub\\");
    EXPECT_EQ(Plugin::ModuleService::getInstallPluginScriptPath(1, L""), L"%Plugin%\\");
    EXPECT_THROW(Plugin::ModuleService::getInstallPluginScriptPath(0, L""), std::exception);
}
