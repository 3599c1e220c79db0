// The media explorers' shared bookmarks: only the first explorer reads and writes
// "%AppData%\explorer.ini" (read back as a file), replacement by name and natural name order.
#include <fstream>
#include <sstream>

#include "ToolsFixture.h"
#include "core/FileName.h"
#include "ui/tools/ExplorerComponent.h"

namespace {

using Component::ExplorerComponent;

std::wstring bookmarkPath() { return System::FileName::expanded(ExplorerComponent::kBookmarkFile); }

void writeFile(const std::string& text) {
    std::ofstream out(bookmarkPath().c_str(), std::ios::binary);
    out << text;
}

std::string readFile() {
    std::ifstream in(bookmarkPath().c_str(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Explorer : ::testing::Test {
    Explorer() {
        for (const char* s : {"Window.explorer:1", "Window.explorer:2"}) ToolsTest::forgetSection(s);
    }
    std::vector<std::wstring> names() {
        std::vector<std::wstring> list;
        for (const auto& b : ExplorerComponent::bookmarks()) list.push_back(b.name);
        return list;
    }
};

TEST_F(Explorer, OnlyTheFirstExplorerReadsAndWritesTheBookmarks) {
    const std::string halfRead = "[bookmark.0]\r\nname=data\r\npath=%AppData%\\\r\n[bookmark.1]\r\nname=broken\r\n";
    writeFile(halfRead);
    ExplorerComponent::bookmarks().clear();
    {
        ExplorerComponent second(1);
        EXPECT_TRUE(ExplorerComponent::bookmarks().empty());
        EXPECT_EQ(second.title(), L"メディアエクスプローラー:2");
    }
    EXPECT_EQ(readFile(), halfRead);
    {
        ExplorerComponent first(0);
        EXPECT_EQ(names(), std::vector<std::wstring>{L"data"});
    }
    EXPECT_EQ(readFile(), halfRead);  // unchanged bookmarks leave the file as it was
    {
        ExplorerComponent first(0);
        ExplorerComponent second(1);
        ExplorerComponent::addBookmark(L"logs", L"%Log%\\");
    }
    EXPECT_EQ(readFile(),
              "[bookmark.0]\r\nname=data\r\npath=%AppData%\\\r\n[bookmark.1]\r\nname=logs\r\npath=%Log%\\\r\n");
}

TEST_F(Explorer, ASameNameReplacesAndTheListSortsNaturally) {
    ExplorerComponent::bookmarks().clear();
    ExplorerComponent::addBookmark(L"a10", L"C:\\a10");
    ExplorerComponent::addBookmark(L"a2", L"C:\\old");
    ExplorerComponent::addBookmark(L"B1", L"C:\\b1");
    ExplorerComponent::addBookmark(L"a2", L"C:\\a2");
    EXPECT_EQ(names(), (std::vector<std::wstring>{L"a10", L"B1", L"a2"}));
    EXPECT_EQ(ExplorerComponent::bookmarks().back().path, L"C:\\a2");
    ExplorerComponent::sortBookmarks();
    EXPECT_EQ(names(), (std::vector<std::wstring>{L"a2", L"a10", L"B1"}));
    ExplorerComponent::removeBookmarksOf(L"C:\\a10");
    EXPECT_EQ(names(), (std::vector<std::wstring>{L"a2", L"B1"}));
    ExplorerComponent::bookmarks().clear();
}

}  // namespace
