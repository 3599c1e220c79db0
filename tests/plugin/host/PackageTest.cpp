// Zip packages made by `zip` and Python's zipfile (tests/plugin/host/zips.sh): listing, the
// description text, copying, refused archives, and packages installed, replaced and
// uninstalled across the shut-down that runs the requests.
#include <gtest/gtest.h>

#include <cstdlib>

#include "../../common/ComEnvironment.h"
#include "../../core/ModalRecord.h"
#include "PluginTestFiles.h"
#include "core/Text.h"
#include "core/Zip.h"
#include "plugin/ModuleService.h"

namespace {

using PluginHostTest::readBytes;

// Resolved against the current directory, so the tests must run where "data\zips" lies.
// GetFullPathNameW doesn't look for the file, which lets a test pass the name of a missing zip on
// to openFile.
std::wstring zipPath(const std::wstring& name) {
    wchar_t full[MAX_PATH];
    GetFullPathNameW((L"data\\zips\\" + name).c_str(), MAX_PATH, full, nullptr);
    return full;
}

// True for folders as well as files, which the checks for a target folder rely on.
bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Gives the exception's text, or an empty string when the archive opens. A search for an expected
// part therefore fails if nothing was thrown.
std::string openError(const std::wstring& name) {
    try {
        System::Zip zip;
        zip.openFile(zipPath(name));
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

const std::wstring kAppData = System::FileName::expanded(L"%AppData%\\");

}  // namespace

TEST(Zip, ListsFoldersFirstAndReadsTheDescription) {
    System::Zip zip;
    zip.openFile(zipPath(L"order.zip"));
    EXPECT_EQ(zip.getFileList(), (std::vector<std::wstring>{L"Plugin\\sub\\b.kvf2", L"Plugin\\a.kvf2", L"package.txt"}));
    EXPECT_EQ(zip.getFileText(), "テスト用のパッケージ\r\n説明の二行目");

    // The same object is opened again and has to serve the new archive, not the one before it.
    zip.openFile(zipPath(L"emptytext.zip"));
    // An empty package.txt is a valid, empty description; only a missing one throws, as the next
    // archive shows.
    EXPECT_EQ(zip.getFileText(), "");
    zip.openFile(zipPath(L"notext.kv2pkg.zip"));
    try {
        zip.getFileText();
        ADD_FAILURE() << "a zip without package.txt gave a text";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("rootFolder->ParseDisplayName"), std::string::npos) << e.what();
    }
}

TEST(Zip, CopyCreatesFoldersAndReplacesFiles) {
    const std::wstring target = kAppData + L"zipcopy\\";
    // Only "Plugin" is made beforehand; "Plugin\sub" is left for copyFile to create.
    System::File::createDirectory(target + L"Plugin");
    {
        System::File old;
        // A file already in the way shows that the copy overwrites it instead of failing or
        // keeping the old bytes.
        old.open(target + L"Plugin\\a.kvf2", System::File::Write);
        old.write("old", 3);
    }
    System::Zip zip;
    zip.openFile(zipPath(L"order.zip"));
    zip.copyFile({L"Plugin\\sub\\b.kvf2", L"Plugin\\a.kvf2"}, target);
    EXPECT_EQ(readBytes(target + L"Plugin\\sub\\b.kvf2"), "plugin b");
    EXPECT_EQ(readBytes(target + L"Plugin\\a.kvf2"), "plugin a version 1");
    DeleteFileW((target + L"Plugin\\sub\\b.kvf2").c_str());
    DeleteFileW((target + L"Plugin\\a.kvf2").c_str());
    // RemoveDirectoryW takes only empty folders, so the files go first and then the folders from
    // the innermost outwards.
    RemoveDirectoryW((target + L"Plugin\\sub").c_str());
    RemoveDirectoryW((target + L"Plugin").c_str());
    RemoveDirectoryW(target.c_str());
}

TEST(Zip, HostileArchivesAreRefusedWhole) {
    // These are refused by openFile itself, so no entry of such an archive can be listed or
    // copied.
    for (const wchar_t* name : {L"dotdot.kv2pkg.zip", L"drive.kv2pkg.zip", L"rooted.kv2pkg.zip", L"device.kv2pkg.zip",
                                L"bomb.kv2pkg.zip"})
        EXPECT_NE(openError(name).find("zip entry refused"), std::string::npos) << System::toUtf8(name);

    // A CRC mismatch stops the copy before anything is written, the good entry included.
    const std::wstring target = kAppData + L"zipcrc\\";
    System::Zip zip;
    zip.openFile(zipPath(L"crc.kv2pkg.zip"));
    // The archive opens normally and the bad entry is listed last. The good one before it would
    // already be on disk if each entry were checked just before it is written.
    EXPECT_THROW(zip.copyFile({L"Plugin\\ok.kvf2", L"Plugin\\bad.kvf2"}, target), std::exception);
    EXPECT_FALSE(exists(target + L"Plugin\\ok.kvf2"));
    // Not even the target folder may exist, so the check has to come before any folder is created.
    EXPECT_FALSE(exists(target));
}

TEST(Zip, ShellWithZipFoldersReportsItsOwnFailures) {
    // Registering the compressed-folder class tells the program the shell opens zip files; this
    // shell still cannot, so its failures are raised instead of reading the zip another way.
    const wchar_t* key = L"Software\\Classes\\CLSID\\{E88DCCE0-B7B3-11d1-A9F0-00AA0060FA31}";
    HKEY created = nullptr;
    // Writing under HKEY_LOCAL_MACHINE needs the right to do so; without it the test stops here,
    // before anything depends on the key.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_WRITE, nullptr, &created, nullptr), ERROR_SUCCESS);
    RegCloseKey(created);
    // All results are gathered while the key exists and checked only after it is deleted. A
    // failing ASSERT returns at once and would otherwise leave the key behind for later tests.
    const bool shellZip = System::Zip::shellHasZipFolders();
    const std::string bind = openError(L"order.zip"), missing = openError(L"missing.kv2pkg.zip");
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, key);
    ASSERT_TRUE(shellZip);
    EXPECT_NE(bind.find("zipFile->BindToHandler"), std::string::npos) << bind;
    EXPECT_NE(bind.find("System::Zip::openFile"), std::string::npos) << bind;
    // A missing file fails one step earlier than an unreadable one, when the shell item is made,
    // and the message has to show which step it was.
    EXPECT_NE(missing.find("SHCreateItemFromParsingName"), std::string::npos) << missing;
    // Without it the program's reader opens the same file.
    EXPECT_FALSE(System::Zip::shellHasZipFolders());
    EXPECT_EQ(openError(L"order.zip"), "");
}

TEST(Package, InstallsReplacesAndUninstallsAcrossShutDown) {
    const std::wstring record = System::FileName::expanded(L"%Package%\\pkg.kv2pkg.ini");
    const std::wstring trustFile = kAppData + L"module.ini";
    DeleteFileW(trustFile.c_str());
    ModalRecord modal(L"package-modal.txt");
    {
        _putenv_s("KELVRA2_MODAL_ANSWERS", "6");
        Plugin::ModuleService service;
        // The request asks its question and queues the files; the copying happens when the service
        // is destroyed at the end of the block, so the results are checked after it.
        service.requestInstallPluginScriptFile({zipPath(L"v1\\pkg.kv2pkg.zip")});
        EXPECT_TRUE(service.installPending());
        EXPECT_FALSE(exists(kAppData + L"Plugin\\a.kvf2")) << "nothing is copied while the program runs";
    }
    EXPECT_EQ(readBytes(kAppData + L"Plugin\\a.kvf2"), "plugin a version 1");
    EXPECT_EQ(readBytes(kAppData + L"Plugin\\sub\\b.kvf2"), "plugin b");
    EXPECT_TRUE(exists(kAppData + L"Script\\s.anm2"));
    EXPECT_FALSE(exists(kAppData + L"Other\\x.txt")) << "only the eight data folders are installed";
    // The record lists the installed files relative to the data folder, numbered from 0. Later
    // replacement and removal go by this list, so "Other\x.txt" must not be in it.
    EXPECT_EQ(readBytes(record), "[files]\r\n0=Plugin\\a.kvf2\r\n1=Plugin\\sub\\b.kvf2\r\n2=Script\\s.anm2\r\n");
    std::string boxes = modal.boxes();
    EXPECT_NE(boxes.find("テスト用のパッケージ"), std::string::npos) << boxes;
    const std::string trust = readBytes(trustFile);
    // Installing also trusts the files: the single answer for the package covers all three. The
    // keys drop the leading "Plugin\" or "Script\".
    for (const char* key : {"[a.kvf2]\r\ntrust=1", "[sub\\b.kvf2]\r\ntrust=1", "[s.anm2]\r\ntrust=1"})
        EXPECT_NE(trust.find(key), std::string::npos) << key << "\n" << trust;

    {
        _putenv_s("KELVRA2_MODAL_ANSWERS", "6");
        Plugin::ModuleService service;
        // A new service has to find the package from what the last run left on disk.
        const auto installed = service.getInstalledPackageList();
        ASSERT_EQ(installed.size(), 1u);
        EXPECT_EQ(installed[0].name, L"pkg");
        EXPECT_EQ(installed[0].zipName, L"pkg.kv2pkg.zip");
        // Only the length is checked: a four-digit year, five two-digit fields and five separators
        // give 4 + 10 + 5 = 19.
        EXPECT_EQ(installed[0].installTime.size(), 19u);
        service.requestInstallPluginScriptFile({zipPath(L"v2\\pkg.kv2pkg.zip")});
    }
    boxes = modal.boxes();
    // The question marks what will happen to each file of the old version: a.kvf2 is in both and
    // is overwritten, while the two files absent from the new zip are deleted.
    EXPECT_NE(boxes.find("Plugin\\a.kvf2 (上書き)"), std::string::npos) << boxes;
    EXPECT_NE(boxes.find("Plugin\\sub\\b.kvf2 (削除)"), std::string::npos) << boxes;
    EXPECT_NE(boxes.find("Script\\s.anm2 (削除)"), std::string::npos) << boxes;
    EXPECT_FALSE(exists(kAppData + L"Plugin\\sub\\b.kvf2")) << "the new version no longer holds it";
    EXPECT_FALSE(exists(kAppData + L"Script\\s.anm2"));
    // The first version held 18 bytes, so the size alone tells that the new file is in place.
    EXPECT_EQ(readBytes(kAppData + L"Plugin\\a.kvf2").size(), 3000u);
    EXPECT_TRUE(exists(kAppData + L"Script\\t.anm2"));

    {
        _putenv_s("KELVRA2_MODAL_ANSWERS", "6");
        Plugin::ModuleService service;
        // A package is named by the path of its record file, and removal waits for the shut-down
        // just as installing does.
        service.requestUninstall(nullptr, {record});
        EXPECT_TRUE(service.uninstallPending());
    }
    EXPECT_FALSE(exists(kAppData + L"Plugin\\a.kvf2"));
    EXPECT_FALSE(exists(kAppData + L"Script\\t.anm2"));
    EXPECT_FALSE(exists(record));
    RemoveDirectoryW((kAppData + L"Plugin\\sub").c_str());
    DeleteFileW(trustFile.c_str());
}

TEST(Package, RefusedPackagesAskNothingAndDroppedFilesInstall) {
    ModalRecord modal(L"package-modal.txt");
    const std::wstring trustFile = kAppData + L"module.ini";
    {
        _putenv_s("KELVRA2_MODAL_ANSWERS", "");
        Plugin::ModuleService service;
        // Refused archives show the failure and record nothing; no question is asked.
        service.requestInstallPluginScriptFile({zipPath(L"dotdot.kv2pkg.zip"), zipPath(L"bomb.kv2pkg.zip")});
        // Both archives were refused without an exception leaving the call, and neither was
        // queued.
        EXPECT_FALSE(service.installPending());
        const std::string boxes = modal.boxes();
        EXPECT_NE(boxes.find("zip entry refused"), std::string::npos) << boxes;
        EXPECT_EQ(boxes.find("インストール"), std::string::npos) << boxes;
        // An uninstallable file ends the request.
        EXPECT_THROW(service.requestInstallPluginScriptFile({L"C:\\x\\a.txt"}), std::exception);

        _putenv_s("KELVRA2_MODAL_ANSWERS", "6");
        service.requestInstallPluginScriptFile({PluginHostTest::builtPlugin(L"probe.kvf2")});
        // Exactly one request also shows that the refused archives and the failed call above left
        // nothing in the queue.
        ASSERT_EQ(service.installRequests().size(), 1u);
        // The destination is already expanded when queued: a loose plug-in goes straight into the
        // plug-in folder under its own name.
        EXPECT_EQ(service.installRequests()[0].destination, kAppData + L"Plugin\\probe.kvf2");
    }
    EXPECT_TRUE(exists(kAppData + L"Plugin\\probe.kvf2"));
    EXPECT_NE(readBytes(trustFile).find("[probe.kvf2]\r\ntrust=1"), std::string::npos);
    DeleteFileW((kAppData + L"Plugin\\probe.kvf2").c_str());
    DeleteFileW(trustFile.c_str());
}
