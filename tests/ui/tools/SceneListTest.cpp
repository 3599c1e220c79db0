// The scene list window: rows in display order, dragging rows (never past the root scene), the
// order kept in the saved project, keys looked up in the shortcut table, and dropped files.
#include <cstdlib>

#include "ToolsFixture.h"
#include "core/FileName.h"
#include "project/UndoService.h"
#include "ui/tools/SceneListComponent.h"
#include "window/Shortcut.h"

namespace {

using Component::SceneButtonControl;
using Component::SceneListComponent;
using ToolsTest::edit;


struct SceneList : ToolsTest::WindowFixture<SceneListComponent> {
    SceneList() : WindowFixture("Window.scene.list") {
        _wputenv_s(L"KELVRA2_MODAL_TEXTS", L"*|*|*");
        edit().createScene(L"one", 640, 360, 30, 1, 44100, {0, 0, 0, 0}, -1);
        edit().createScene(L"two", 640, 360, 30, 1, 44100, {0, 0, 0, 0}, -1);
        _wputenv_s(L"KELVRA2_MODAL_TEXTS", L"");
    }
    std::vector<std::wstring> names() {
        std::vector<std::wstring> list;
        for (SceneButtonControl* row : win().rows()) list.push_back(row->scene()->name);
        return list;
    }
    SceneButtonControl& row(size_t i) { return *win().rows().at(i); }
    // Presses a row, moves the pointer by dy in steps and releases.
    void dragRow(size_t i, int dy) {
        const Window::Rect r = row(i).visibleRect();
        const int x = r.x + r.w / 2, y = r.y + r.h / 2;
        send(WM_MOUSEMOVE, x, y);
        send(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
        for (int k = 1; k <= 8; ++k) send(WM_MOUSEMOVE, x, y + dy * k / 8, MK_LBUTTON);
        send(WM_LBUTTONUP, x, y + dy);
        ToolsTest::pump();
    }
    static LRESULT dropMessage(UINT message, const std::wstring& path, POINT client) {
        Window::DropRecord record;
        record.files = {path};
        ClientToScreen(ToolsTest::hwnd(), &client);
        record.x = client.x, record.y = client.y;
        SendMessageW(ToolsTest::hwnd(), message, 0, reinterpret_cast<LPARAM>(&record));
        return record.accepted;
    }
};

TEST_F(SceneList, TheRootRowStaysFirstAndAReorderSurvivesSaving) {
    ASSERT_EQ(names(), (std::vector<std::wstring>{L"Root", L"one", L"two"}));
    const int h = row(0).fullRect().h;
    dragRow(1, -2 * h);  // "one" pushed against the root: no exchange
    EXPECT_EQ(names(), (std::vector<std::wstring>{L"Root", L"one", L"two"}));
    dragRow(0, 2 * h);  // the root row is not dragged
    EXPECT_EQ(names(), (std::vector<std::wstring>{L"Root", L"one", L"two"}));
    EXPECT_NE(edit().currentScene->id, 0);
    click(row(0));  // pressed and released without a drag: the root scene becomes current
    EXPECT_EQ(edit().currentScene->id, 0);

    auto* undo = System::Singleton<Undo::UndoService>::instance();
    undo->setModified(false);
    dragRow(2, -h);  // "two" above "one"
    EXPECT_EQ(names(), (std::vector<std::wstring>{L"Root", L"two", L"one"}));
    EXPECT_TRUE(undo->isModified());

    const std::wstring path = System::FileName::expanded(L"%AppData%\\scene_order.kvp2");
    ASSERT_TRUE(edit().saveProject(path, true));
    edit().clearProject();
    ASSERT_TRUE(edit().loadProject(path, false, true, false));
    win().rebuildRows();
    EXPECT_EQ(names(), (std::vector<std::wstring>{L"Root", L"two", L"one"}));
}

TEST_F(SceneList, TheDeleteCommandRunsOnTheKeyTheShortcutTableGivesIt) {
    auto& shortcut = *System::Singleton<Window::Shortcut>::instance();
    shortcut.registerShortcut(L"テスト:シーンを削除", VK_DELETE, [] {});
    shortcut.entries().back().code = 'Q';  // remapped
    const Window::Rect r = row(1).visibleRect();
    const int x = r.x + r.w / 2, y = r.y + r.h / 2;
    send(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    SendMessageW(ToolsTest::hwnd(), WM_KEYDOWN, VK_DELETE, 0);  // not Delete: nothing
    EXPECT_EQ(names().size(), 3u);
    SendMessageW(ToolsTest::hwnd(), WM_KEYDOWN, 'Q', 0);
    ToolsTest::pump();
    EXPECT_EQ(names(), (std::vector<std::wstring>{L"Root", L"two"}));
    shortcut.removeEntries([](const Window::Shortcut::Entry& e) { return e.name == L"テスト:シーンを削除"; });
}

TEST_F(SceneList, TheMinusButtonSparesTheRootScene) {
    edit().updateScene(0);
    ASSERT_NE(win().minusButton(), nullptr);
    click(*win().minusButton());
    EXPECT_EQ(names().size(), 3u);
    edit().updateScene(2);
    click(*win().minusButton());
    EXPECT_EQ(names(), (std::vector<std::wstring>{L"Root", L"one"}));
}

TEST_F(SceneList, DroppedFilesBecomeScenesButTextFilesAreRefused) {
    wchar_t full[MAX_PATH] = {};
    GetFullPathNameW(L"data\\ui\\", MAX_PATH, full, nullptr);
    const std::wstring folder = full;
    const Window::Rect r = row(1).visibleRect();
    const POINT onOne{r.x + 10, r.y + r.h / 2};
    const std::wstring text = folder + L"note.txt";
    HANDLE f = CreateFileW(text.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(f);
    EXPECT_FALSE(dropMessage(1025, text, onOne));
    EXPECT_TRUE(dropMessage(1025, folder + L"a.png", onOne));
    // The scene dialog offers the picture's 16 x 8, below the smallest scene: the user widens it.
    _wputenv_s(L"KELVRA2_MODAL_TEXTS", L"dropped\t64\t32");
    EXPECT_TRUE(dropMessage(1026, folder + L"a.png", onOne));
    _wputenv_s(L"KELVRA2_MODAL_TEXTS", L"");
    // The new scene takes the place of the scene it was dropped on, and shows the picture.
    EXPECT_EQ(names(), (std::vector<std::wstring>{L"Root", L"dropped", L"one", L"two"}));
    EXPECT_EQ(edit().currentScene->name, L"dropped");
    EXPECT_EQ(edit().currentScene->width, 64);
    EXPECT_FALSE(edit().currentScene->getLayerObjectList(0).objects.empty());
}

}  // namespace
