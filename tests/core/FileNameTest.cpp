#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>

#include "core/File.h"
#include "core/FileName.h"
#include "core/Text.h"

using namespace System;

namespace {

std::wstring exeFolder() {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return FileName::getDirectoryName(path);
}

bool isDirectory(const std::wstring& path) {
    DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

TEST(FileName, DataFolderBesideTheExecutableHoldsEverySubFolder) {
    const std::wstring data = exeFolder() + L"\\data";
    EXPECT_EQ(FileName::expanded(L"%AppInstall%"), exeFolder());
    EXPECT_EQ(FileName::expanded(L"%AppData%"), data);
    for (const wchar_t* name : {L"Plugin", L"Script", L"Default", L"Alias", L"Preset", L"Figure", L"Transition",
                                L"Language", L"Backup", L"Log", L"Package"}) {
        std::wstring expanded = FileName::expanded(std::wstring(L"%") + name + L"%");
        EXPECT_EQ(expanded, data + L"\\" + name);
        EXPECT_TRUE(isDirectory(expanded)) << toAnsi(name);
    }
}

TEST(FileName, ExpansionRules) {
    const std::wstring data = exeFolder() + L"\\data";
    struct Case {
        std::wstring in, out;
    } cases[] = {
        {L"%AppData%\\kelvra2.ini", data + L"\\kelvra2.ini"},
        {L"%appdata%\\kelvra2.ini", L"%appdata%\\kelvra2.ini"},
        {L"%Unknown%\\a", L"%Unknown%\\a"},
        {L"C:\\%AppData%\\a", L"C:\\%AppData%\\a"},
        {L"%%AppData%\\a", L"%%AppData%\\a"},
        {L"%AppData%\\x\\%AppData%", data + L"\\x\\" + data},
        {L"%AppData%\\%Plugin%", data + L"\\%Plugin%"},
        {L"", L""},
        {L"plain", L"plain"},
        {L"%", L"%"},
    };
    for (const auto& c : cases) EXPECT_EQ(toAnsi(FileName::expanded(c.in)), toAnsi(c.out)) << toAnsi(c.in);
    FileName::addVariable(L"%AppData%", L"C:\\elsewhere");  // the first value stays
    EXPECT_EQ(toAnsi(FileName::expanded(L"%AppData%")), toAnsi(data));
}

TEST(FileName, PathParts) {
    struct Case {
        const wchar_t *path, *dir, *base, *ext;
    } cases[] = {
        {L"C:\\a\\b.txt", L"C:\\a", L"b", L"txt"},
        {L"C:\\a\\b.c.TXT", L"C:\\a", L"b.c", L"txt"},
        {L"C:\\dir.x\\file", L"C:\\dir.x", L"file", L""},
        {L"name", L"", L"name", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toAnsi(FileName::getDirectoryName(c.path)), toAnsi(c.dir)) << toAnsi(c.path);
        EXPECT_EQ(toAnsi(FileName::getBaseName(c.path)), toAnsi(c.base)) << toAnsi(c.path);
        EXPECT_EQ(toAnsi(FileName::getExtension(c.path)), toAnsi(c.ext)) << toAnsi(c.path);
    }
}

// A path too long for a message keeps its file name (or, when that alone is too long, its end)
// and never splits a character written as a surrogate pair.
TEST(FileName, ShownPathKeepsTheFileName) {
    const std::wstring face = L"\xD83D\xDE00";  // one character, two code units
    const struct {
        std::wstring path;
        size_t limit;
        std::wstring shown;
    } cases[] = {
        {L"C:\\a\\b.png", 10, L"C:\\a\\b.png"},
        {L"C:\\folder\\sub\\name.png", 16, L"C:\\fol\u2026\\name.png"},
        {L"C:\\a\\averylongname.png", 10, L"\u2026gname.png"},
        {L"C:\\" + face + face + face + L"\\n.png", 11, L"C:\\\u2026\\n.png"},
        {L"C:\\a" + face + L".png", 6, L"\u2026.png"},
    };
    for (const auto& c : cases) EXPECT_EQ(FileName::shownPath(c.path, c.limit), c.shown) << toUtf8(c.path);
}

TEST(FileName, TimeStampName) {
    std::wstring name = FileName::makeTimeStampName(L"%Backup%\\", L"AutoBackup", L"kvp2");
    std::wstring folder = FileName::expanded(L"%Backup%\\");
    ASSERT_EQ(name.rfind(folder, 0), 0u);
    EXPECT_TRUE(std::regex_match(name.substr(folder.size()),
                                 std::wregex(LR"(AutoBackup_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d-\d{3}\.kvp2)")))
        << toAnsi(name);
}

TEST(FileName, FilterLists) {
    static constexpr wchar_t kFilter[] = L"Project\0*.kvp2\0Image\0*.png;*.jpg\0All\0*.*\0";
    const std::wstring filter(kFilter, std::size(kFilter) - 1);
    std::vector<std::string> extensions;
    for (const auto& e : FileName::getFilterExtensionList(filter)) extensions.push_back(toAnsi(e));
    EXPECT_EQ(extensions, (std::vector<std::string>{"kvp2", "png", "jpg"}));
    EXPECT_EQ(FileName::findFilterIndex(filter, L"C:\\x\\a.JPG"), 2);
    EXPECT_EQ(FileName::findFilterIndex(filter, L"C:\\x\\a.kvp2"), 1);
    EXPECT_EQ(FileName::findFilterIndex(filter, L"C:\\x\\a.txt"), 0);
    EXPECT_EQ(toAnsi(FileName::getFilterExtension(filter, 1)), "png");
    EXPECT_EQ(toAnsi(FileName::getFilterExtension(filter, 2)), "*");
    EXPECT_EQ(toAnsi(FileName::getFilterExtension(filter, 3)), "");
}

TEST(File, ListingsMatchConcreteExtensionsOnly) {
    const std::wstring folder = FileName::expanded(L"%Language%");
    for (const wchar_t* name : {L"en.kvl2", L"en.extra.kvl2", L"en.kvl2x"}) {
        File f;
        f.open(folder + L"\\" + name, File::Write);
    }
    CreateDirectoryW((folder + L"\\sub.kvl2").c_str(), nullptr);
    std::vector<std::string> found;
    auto files = File::findFiles(L"%Language%\\*.kvl2", L"%Language%");
    for (const auto* e : File::sortFileList(files)) found.push_back(toAnsi(e->path));
    EXPECT_EQ(found, (std::vector<std::string>{toAnsi(folder + L"\\en.extra.kvl2"), toAnsi(folder + L"\\en.kvl2")}));
    EXPECT_TRUE(File::findFiles(L"%Language%\\*.*").empty());
    EXPECT_TRUE(File::findFiles(L"%Language%\\*").empty());
    auto bare = File::findFiles(L"%Language%\\en.kvl2");
    ASSERT_EQ(bare.size(), 1u);
    EXPECT_EQ(toAnsi(bare[0].path), "en.kvl2");
    auto folders = File::findFolders(L"%Language%\\*");
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(toAnsi(folders[0].path), "sub.kvl2");
}

TEST(File, ModesAndBlockReads) {
    const std::wstring path = FileName::expanded(L"%AppData%\\block.bin");
    {
        File f;
        f.open(path, File::Write);
        f.write("0123456789", 10);
    }
    File f;
    f.open(path, File::Read);
    char buffer[8];
    f.readBlock(buffer, 8);
    EXPECT_EQ(std::string(buffer, 8), "01234567");
    try {
        f.readBlock(buffer, 8);  // only two bytes are left
        FAIL();
    } catch (const std::exception& e) {
        std::string text = e.what();
        EXPECT_NE(text.find("[Place]\nSystem::File::readBlock()"), std::string::npos) << text;
    }
    f.close();
    {
        File keep;
        keep.open(path, File::WriteKeep);  // keeps the content
    }
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(data.nFileSizeLow, 10u);

    try {
        File missing;
        missing.open(L"Z:\\no\\such\\folder\\x.txt", File::Read);
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "failed to open file.\n\n[Note]\nZ:\\no\\such\\folder\\x.txt\n\n[Place]\nSystem::File::open()");
    }
    std::wstring temporary = FileName::expanded(L"%AppData%\\temporary.bin");
    {
        File t;
        t.open(temporary, File::Temporary);
        EXPECT_NE(GetFileAttributesW(temporary.c_str()), INVALID_FILE_ATTRIBUTES);
    }
    EXPECT_EQ(GetFileAttributesW(temporary.c_str()), INVALID_FILE_ATTRIBUTES);  // deleted on close
    File::deleteFile(path);
    File::deleteFile(L"");
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

// A block larger than the pieces the system is handed lands whole and in order, and a write
// back into it (a header brought up to date) overwrites only its own bytes.
TEST(File, LargeBlocksLandWhole) {
    const std::wstring path = FileName::expanded(L"%AppData%\large.bin");
    std::string block(2621440 + 3, '\0');
    for (size_t i = 0; i < block.size(); ++i) block[i] = char(i * 7 + i / 4096);
    {
        File f;
        f.open(path, File::Write);
        f.write("head", 4);
        f.write(block.data(), block.size());
        f.seek(1048576 + 2);
        f.write("XY", 2);
    }
    std::string expected = "head" + block;
    expected.replace(1048576 + 2, 2, "XY");
    std::ifstream in(path.c_str(), std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected);
    File::deleteFile(path);
}

TEST(File, CreateDirectoryAcceptsExistingFolders) {
    std::wstring nested = FileName::expanded(L"%AppData%\\a\\b\\c");
    File::createDirectory(nested);
    File::createDirectory(nested);
    EXPECT_TRUE(isDirectory(nested));
}
