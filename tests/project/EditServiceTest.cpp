// The edit service: projects opened, saved and backed up; scenes; selection, focus, cursor
// moves and the object and scene menus; recovery and restart files.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ProjectFixtures.h"
#include "core/EventService.h"
#include "core/File.h"
#include "core/FileName.h"
#include "core/LogCapture.h"
#include "core/ModalRecord.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "project/EditCommand.h"
#include "project/EditService.h"
#include "project/EditServiceRecovery.h"
#include "project/FileHistory.h"
#include "project/Group.h"
#include "project/Scene.h"
#include "project/UndoService.h"
#include "project/UpdateSection.h"
#include "core/BaseMenu.h"
#include "core/WindowMouseService.h"

using namespace Edit;

namespace {

// Expands the name to a full path in the application data folder, since the Windows file functions
// used here do not resolve %AppData% themselves.
std::wstring dataPath(const wchar_t* name) { return System::FileName::expanded(std::wstring(L"%AppData%\\") + name); }
bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
// The stream is a temporary, so it is flushed and closed by the end of the statement and the bytes
// can be read back when the function returns. Binary mode keeps the line ends as given.
void write(const std::wstring& path, const std::string& bytes) {
    std::ofstream(path.c_str(), std::ios::binary | std::ios::trunc) << bytes;
}
// A file that cannot be opened reads as an empty text, so a comparison of two files means
// something only once one of them is known to have content.
std::string read(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
std::string u8(const std::wstring& text) { return System::toUtf8(text); }

// Answers of the unattended boxes and dialogs for one test.
void answers(const char* buttons, const wchar_t* texts = L"") {
    // The buttons are the Windows ids of a message box: 1 is OK, 2 Cancel and 7 No. Both variables
    // are replaced together, so a call without texts also drops the texts set before.
    _putenv_s("KELVRA2_MODAL_ANSWERS", buttons);
    _wputenv_s(L"KELVRA2_MODAL_TEXTS", texts);
}

// The services are created from top to bottom and destroyed in reverse, so the edit service goes
// while the mouse, undo and event services are still there.
struct EditServiceFixture : ::testing::Test {
    ModalRecord modal{L"edit_service_modal.txt"};
    System::Singleton<Event::EventService>::Holder events;
    System::Singleton<Undo::UndoService>::Holder undo;
    System::Singleton<Window::WindowMouseService>::Holder mouse;
    System::Singleton<EditService>::Holder edit;
    // Its value is not used; its address is the key under which a test adds event handlers and the
    // destructor removes them.
    int owner = 0;
    std::vector<std::wstring> cleanup;

    // Runs before the members are destroyed, so the event service still exists when the handlers
    // are taken off. Those handlers can refer to locals of a test that has already ended.
    ~EditServiceFixture() override {
        events->removeHandlers(&owner);
        answers("");
        for (const auto& path : cleanup) DeleteFileW(path.c_str());
    }
    Scene& scene() { return *edit->currentScene; }
    // Registers the file for deletion before it exists, so it is cleaned up even when the test
    // stops halfway. Deleting one that was not written simply fails.
    std::wstring temp(const wchar_t* name) {
        cleanup.push_back(dataPath(name));
        return cleanup.back();
    }
    std::shared_ptr<Object> place(int32_t layer, int32_t start, int32_t end) {
        // The object is added while the section is open and marked as changing the object lists;
        // the section closes when the function returns.
        UpdateSection section(*edit);
        section.objectLists = 1;
        return addObject(scene(), layer, start, end);
    }
    void modify() {
        // Marks the project as modified without changing an object, which is enough to bring up
        // the question about saving.
        UpdateSection section(*edit);
        undo->begin(section);
        undo->setModified(true);
    }
};

}  // namespace

TEST_F(EditServiceFixture, SavedProjectOpensWithItsObjectsAndPath) {
    std::wstring path = temp(L"edit_saved.kvp2");
    place(2, 0, 29);
    scene().name = L"ルート";
    edit->projectHistory.files.clear();
    ASSERT_TRUE(edit->saveProject(path, true));  // quiet: no recent entry
    EXPECT_TRUE(edit->projectHistory.files.empty());
    // Empties the project, so the object, name and path checked below can have come from the file
    // alone.
    edit->clearProject();
    EXPECT_EQ(scene().lastLayer, 0);

    ASSERT_TRUE(edit->loadProject(path, false, true, false));
    EXPECT_EQ(scene().getLayerObjectList(2).objects.size(), 1u);
    EXPECT_EQ(u8(scene().name), "ルート");
    EXPECT_EQ(u8(edit->project.path), u8(path));
    // Unlike the quiet save above, this load puts the path at the head of the recent files.
    EXPECT_EQ(u8(edit->projectHistory.getFile(0)), u8(path));
}

TEST_F(EditServiceFixture, MissingOrBrokenFileKeepsTheOpenProject) {
    std::wstring good = temp(L"edit_good.kvp2");
    place(1, 0, 9);
    // Gives the open project a path and a recent entry, so a failed load that touched either of
    // them would show.
    edit->project.path = good;
    ASSERT_TRUE(edit->saveProject(good, false));
    std::vector<std::wstring> recent = edit->projectHistory.getFileList();

    EXPECT_FALSE(edit->loadProject(dataPath(L"no_such_project.kvp2"), false, true, false));
    EXPECT_NE(modal.boxes().find("指定のファイルが存在しません"), std::string::npos);

    std::wstring broken = temp(L"edit_broken.kvp2");
    // A fixed pattern instead of random bytes, so a failure can be repeated. It runs through
    // values from 0 to 250, starting 0, 138, 25, and so includes zero bytes.
    std::string garbage(65536, '\0');
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = char(i * 7919 % 251);
    // A byte order mark followed by two bytes per character, as in a text file saved as UTF-16.
    // The mark's hex escape ends at the bracket, which is no hex digit.
    const std::wstring utf16 = L"\xFEFF[project]\r\nfile=C:\\x.kvp2\r\n";
    struct Case {
        const char* name;
        std::string bytes;
        bool heldForWriting = false;
    } cases[] = {
        {"no scene id", "[project]\r\nfile=C:\\x.kvp2\r\n[scene.0]\r\nname=no id\r\n"},  // "scene" is required
        {"empty", ""},
        {"garbage", garbage},
        {"UTF-16", std::string(reinterpret_cast<const char*>(utf16.data()), utf16.size() * 2)},
        {"held open for writing", "[project]\r\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(broken, c.bytes);
        // The share mode of 0 lets nobody else open the file while the handle is held, so the load
        // fails on opening and not on the contents.
        HANDLE held = c.heldForWriting ? CreateFileW(broken.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr)
                                       : INVALID_HANDLE_VALUE;
        EXPECT_FALSE(edit->loadProject(broken, false, true, false));
        // Has to come before the file is read back below, which the exclusive handle would
        // prevent.
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        // The object placed on layer 1 is still there, so the failed load did not empty the scene
        // before it found the fault in the file.
        EXPECT_EQ(scene().getLayerObjectList(1).objects.size(), 1u);
        EXPECT_EQ(u8(edit->project.path), u8(good));
        EXPECT_EQ(edit->projectHistory.getFileList().size(), recent.size());
        EXPECT_EQ(u8(edit->projectHistory.getFile(0)), u8(good));
        EXPECT_EQ(read(broken), c.bytes);  // nothing wrote over the user's file
    }
}

// Sections the readers never reach, past a numbering gap or under a name met before, are named
// in the load report of the editor's own load; what can be read loads.
TEST_F(EditServiceFixture, UnreadSectionsAreNamedInTheLoadReport) {
    const std::string head = "[project]\r\n[scene.0]\r\nscene=0\r\nvideo.width=64\r\nvideo.height=36\r\n"
                             "video.rate=30\r\nvideo.scale=1\r\n";
    auto object = [](const char* number, int layer) {
        return std::string("[") + number + "]\r\nlayer=" + std::to_string(layer) + "\r\nframe=0,9\r\n[" + number +
               ".0]\r\neffect.name=図形\r\n[" + number + ".1]\r\neffect.name=標準描画\r\n";
    };
    std::string nul = head + object("0", 0);
    // The 9 is the length of "frame=0,9". The inserted string needs its length of 4 given, because
    // it begins with a NUL byte and would otherwise be empty.
    nul.insert(nul.find("frame=0,9") + 9, std::string("\0,99", 4));  // read as "0,9"
    // Objects are read by counting up from 0 until a number is missing, so [2] is lost when there
    // is no [1], and so is [01], which is not the same name. 2147483648 is one past the largest
    // 32-bit int and has to be reported as it is written.
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<const char*> named;
        size_t objects;  // on layers 0 to 2
    } cases[] = {
        {"gap", head + object("0", 0) + object("2", 1), {"[2]: not read, the numbering stops at the missing [1]"}, 1},
        {"index past int", head + object("0", 0) + object("1", 1) + object("2147483648", 2),
         {"[2147483648]: not read, the numbering stops at the missing [2]"}, 2},
        {"written with a zero", head + object("0", 0) + object("01", 1),
         {"[01]: not read, the numbering stops at the missing [1]"}, 1},
        {"effect gap", head + object("0", 0) + "[0.3]\r\neffect.name=図形\r\n",
         {"[0.3]: not read, the numbering stops at the missing [0.2]"}, 1},
        {"repeated object", head + object("0", 0) + "[0]\r\nname=again\r\n",
         {"[0] (line 15): repeated; its keys were merged into the first [0], whose values were kept"}, 1},
        {"repeated scene and effect", head + object("0", 0) + "[scene.0]\r\nname=again\r\n[0.0]\r\nname=again\r\n",
         {"[scene.0] (line 15): repeated", "[0.0] (line 17): repeated"}, 1},
        {"NUL in a value", nul, {"[0] frame (line 10): a NUL byte in the value; read up to it"}, 1},
    };
    std::wstring path = temp(L"edit_sections.kvp2");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Created for each case, so the messages of one load cannot satisfy the checks of the
        // next.
        LogCapture log;
        write(path, c.bytes);
        ASSERT_TRUE(edit->loadProject(path, false, true, false));
        size_t objects = 0;
        for (int layer = 0; layer < 3; ++layer) objects += scene().getLayerObjectList(layer).objects.size();
        EXPECT_EQ(objects, c.objects);
        std::string all;
        for (const auto& line : log.lines()) all += line + "\n";
        for (const char* named : c.named) EXPECT_TRUE(log.contains(named)) << named << "\n" << all;
        EXPECT_TRUE(log.contains("not loaded 1/"));
    }
}

TEST_F(EditServiceFixture, BackupOpensWithoutFileNameAndOverwriteAsksForOne) {
    std::wstring backup = temp(L"AutoBackup_2026-12-14_09-00-00-000.kvp2");
    // Gives the open project a folder and a name. After the backup is opened the folder is left
    // and the name is gone, so a later save cannot land on film.kvp2 or on the backup unnoticed.
    edit->project.path = L"C:\\work\\film.kvp2";
    place(0, 0, 5);
    ASSERT_TRUE(edit->saveProject(backup, true));
    size_t recent = edit->projectHistory.files.size();

    // The last argument opens the file as a backup: unlike other loads it adds nothing to the
    // recent files.
    ASSERT_TRUE(edit->loadProject(backup, false, true, true));
    EXPECT_EQ(u8(edit->project.path), "C:\\work\\");
    EXPECT_EQ(edit->projectHistory.files.size(), recent);
    answers("", L"");  // the save dialog is cancelled
    // With no file name left, overwriting has to ask for one. The cancelled dialog makes it return
    // false, and the record shows that it started in the old folder.
    EXPECT_FALSE(edit->overwriteProject());
    EXPECT_NE(modal.boxes().find("selectSaveFile\tC:\\work\\"), std::string::npos);
}

TEST_F(EditServiceFixture, SaveQuestionBeforeDiscardingEdits) {
    EXPECT_TRUE(edit->confirmSaveProject());  // nothing modified: no box
    modify();
    // No means the edits may be dropped, so the caller can go on and gets true. Cancel below stops
    // the caller with false.
    answers("7");  // No
    EXPECT_TRUE(edit->confirmSaveProject());
    answers("2");  // Cancel
    EXPECT_FALSE(edit->confirmSaveProject());
    // Nothing was written under this name, so the load fails even though the project is modified.
    EXPECT_FALSE(edit->loadProject(temp(L"edit_any.kvp2"), true, true, false));  // missing first
    // A restart saves the project by itself, so no box may appear although the project is still
    // modified. The size of the record shows that none did.
    restarting = true;
    size_t boxes = modal.boxes().size();
    EXPECT_TRUE(edit->confirmSaveProject());
    EXPECT_EQ(modal.boxes().size(), boxes);
    // This flag is a global and outlives the fixture; left set, it would silence the question in
    // later tests.
    restarting = false;
}

TEST_F(EditServiceFixture, DeletingScenesMovesTheDisplayAndAsksForContent) {
    // This is the only scene, and the project keeps it.
    edit->deleteScene(0);
    EXPECT_TRUE(edit->hasScene(0));
    answers("", L"*|*");
    ASSERT_TRUE(edit->createNewScene(-1));  // 1
    ASSERT_TRUE(edit->createNewScene(1));   // 2, before 1: orders 0, 2, 1
    // The order is 0, 2, 1. Deleting the displayed scene 2 shows the one that follows it, which is
    // scene 1.
    edit->updateScene(2);
    edit->deleteScene(2);
    EXPECT_EQ(edit->project.displaySceneId, 1);
    EXPECT_EQ(modal.boxes().find("削除しますか"), std::string::npos);  // empty scenes go without a question
    answers("", L"*");
    ASSERT_TRUE(edit->createNewScene(-1));  // 2 again, last
    // The new scene gets the freed id 2 but now stands last, in the order 0, 1, 2. With nothing
    // behind it, the display goes to the scene before it, again 1.
    edit->updateScene(2);
    edit->deleteScene(2);
    EXPECT_EQ(edit->project.displaySceneId, 1);

    place(0, 0, 99);  // the displayed scene holds objects
    // Scene 1 holds an object, so this time there is a question, and Cancel keeps the scene.
    answers("2");     // Cancel
    edit->deleteScene(1);
    EXPECT_TRUE(edit->hasScene(1));
    EXPECT_NE(modal.boxes().find("現在のシーンを削除しますか？"), std::string::npos);
}

TEST_F(EditServiceFixture, SceneClipboardDuplicateAndRename) {
    // Three dialogs take these in turn: the settings of the new scene, accepted as they are, the
    // name of the duplicate, and the new name for the rename.
    answers("", L"*|複製|新しい名前");
    ASSERT_TRUE(edit->createNewScene(-1));
    place(3, 0, 9);
    // Puts scene 1 on the clipboard. The duplicate made next does not replace it, and the paste
    // further down still works from it.
    edit->copyScene(1);
    edit->duplicateScene(1);
    auto copy = edit->project.findScene(2);
    ASSERT_TRUE(copy);
    EXPECT_EQ(u8(copy->name), "複製");
    EXPECT_EQ(copy->getLayerObjectList(3).objects.size(), 1u);
    // The duplicate stands directly behind its source, not at the end of the list.
    EXPECT_EQ(copy->displayOrder, edit->project.findScene(1)->displayOrder + 1);
    edit->renameScene(2);
    EXPECT_EQ(u8(copy->name), "新しい名前");

    // Ids 0 to 2 are taken, so the pasted scene becomes 3 and is displayed.
    edit->pasteScene(-1);
    EXPECT_EQ(edit->project.displaySceneId, 3);
    edit->updateScene(0);
    answers("1");  // OK: scene 1 holds an object, so its deletion is asked even from an empty scene
    edit->deleteScene(1);  // the copied scene
    EXPECT_NE(modal.boxes().find("\tシーンを削除しますか？"), std::string::npos);
    size_t count = edit->project.scenes.size();
    // The clipboard goes with the scene it refers to. Once scene 1 is deleted, a paste adds
    // nothing and there is no copied scene any more.
    edit->pasteScene(-1);
    EXPECT_EQ(edit->project.scenes.size(), count);
    EXPECT_EQ(edit->getCopiedScene(), nullptr);
}

TEST_F(EditServiceFixture, SceneMenuItemsAndGreying) {
    Window::BaseMenu root;
    edit->appendSceneMenu(edit->project.findScene(0), root, 0);
    std::vector<std::string> labels;
    for (const auto& item : root.items()) labels.push_back(u8(item.label));
    // The empty labels are separators; they are listed too, so the grouping of the entries is
    // checked along with their order.
    EXPECT_EQ(labels, (std::vector<std::string>{"シーンを新規作成", "シーンを削除", "シーンを複製", "", "コピー", "貼り付け", "",
                                                "シーン名を変更", "シーンの設定", "", "シーンをファイルから作成",
                                                "シーンをファイルに保存"}));
    // A single scene cannot be deleted, and nothing has been copied so far, so these two are grey.
    EXPECT_TRUE(root.find(L"シーンを削除")->greyed);
    EXPECT_TRUE(root.find(L"貼り付け")->greyed);

    answers("", L"*|*");
    ASSERT_TRUE(edit->createNewScene(-1));  // 1, displayed
    ASSERT_TRUE(edit->createNewScene(1));   // 2, before 1
    edit->updateScene(1);
    // Leaves out the displayed scene 1 and also scene 0, so 2 is the one choice.
    auto choices = edit->getSceneChoiceList();
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0]->id, 2);

    Window::BaseMenu list;
    edit->copyScene(0);
    // Called with -1 instead of a position, the menu comes out shorter: 9 entries instead of 12,
    // with no copy entry even though a scene has been copied.
    edit->appendSceneMenu(edit->project.findScene(0), list, -1);
    EXPECT_EQ(list.find(L"コピー"), nullptr);
    EXPECT_EQ(list.items().size(), 9u);
}

TEST_F(EditServiceFixture, SelectionFocusAndObjectMenus) {
    auto a = place(0, 0, 9), b = place(1, 0, 9), locked = place(2, 0, 9);
    // An object on a locked layer cannot be selected. The call still returns true and raises the
    // event once, but adds nothing.
    scene().layerAt(2).layer->lock = 1;
    int raised = 0;
    events->selectionChanged.add(&owner, [&] { ++raised; });

    EXPECT_TRUE(edit->selectObject(locked, true));  // nothing added, handlers run
    EXPECT_TRUE(scene().selection.objects.empty());
    EXPECT_EQ(raised, 1);

    Window::BaseMenu empty;
    edit->appendObjectEditMenu(empty);
    for (const wchar_t* label : {L"切り取り", L"コピー", L"貼り付け", L"削除", L"複製"})
        EXPECT_TRUE(empty.find(label)->greyed) << u8(label);
    // With no selection the focus object is the target, so delete becomes available. Paste stays
    // grey because no object has been copied.
    edit->setFocusObject(a);
    Window::BaseMenu focused;
    edit->appendObjectEditMenu(focused);
    EXPECT_FALSE(focused.find(L"削除")->greyed);  // a live focus object is a target
    EXPECT_TRUE(focused.find(L"貼り付け")->greyed);

    // Set by hand to show that selecting another object forgets the one clicked before.
    scene().selection.clickObject = b.get();
    EXPECT_TRUE(edit->selectObject(a, false));
    EXPECT_EQ(scene().selection.clickObject, nullptr);
    // The object is already selected, so there is nothing to do and the result is false.
    EXPECT_FALSE(edit->selectObject(a, true));
    edit->selectObject(b, true);
    // Puts a alone into a group while a and b are both selected. They can be grouped anew, but
    // ungrouping is grey because not all of the selection has a group.
    Group::setGroup(*a, std::make_shared<Group>());
    Window::BaseMenu group;
    edit->appendObjectGroupMenu(group);
    EXPECT_FALSE(group.find(L"グループ化")->greyed);
    EXPECT_TRUE(group.find(L"グループ解除")->greyed);  // b has no group

    edit->clearSelection(true);
    EXPECT_FALSE(a->selected);
    EXPECT_TRUE(scene().selection.objects.empty());
}

TEST_F(EditServiceFixture, CustomMovesMoveTheCursorWithinTheScene) {
    place(0, 0, 299);
    // 30000 / 1001 is about 29.97 frames a second, so half a second is 14.985 frames. The fraction
    // is dropped and the cursor goes from 95 to 109.
    scene().videoRate = 30000;
    scene().videoScale = 1001;
    edit->setCursorFrame(100);
    edit->parseFrameText(L"5f", -1);
    EXPECT_EQ(scene().cursorFrame, 95);
    edit->parseFrameText(L"0.5", 1);
    EXPECT_EQ(scene().cursorFrame, 109);
    // The "f" has to follow the number directly. These texts do not have that form and leave the
    // cursor where it is.
    for (const wchar_t* text : {L"f5", L"5 f", L""}) edit->parseFrameText(text, 1);
    EXPECT_EQ(scene().cursorFrame, 109);
    edit->parseFrameText(L"60", 1);
    EXPECT_EQ(scene().cursorFrame, 299);  // clamped to the last frame
    // The largest 32-bit value, taken backwards from 299, has to end at frame 0 and not wrap
    // round.
    edit->parseFrameText(L"2147483647f", -1);
    EXPECT_EQ(scene().cursorFrame, 0);
}

TEST_F(EditServiceFixture, TheFocusFollowsTheCursorAlongItsOwnLayerOnly) {
    auto first = place(0, 0, 9), second = place(0, 10, 19), other = place(1, 0, 29);
    edit->settings().moveFrameFollowFocusObject = 1;
    // Puts the cursor on the layer of the object at 0-29, which covers the frames used here.
    // Following the cursor layer instead of the focus's own would pick that object and fail.
    scene().cursorLayer = 1;
    edit->setCursorFrame(5);
    EXPECT_EQ(scene().focus, nullptr);  // nothing focused: the cursor takes no focus along

    edit->setFocusObject(first);
    edit->setCursorFrame(8);
    EXPECT_EQ(scene().focus, first);  // still inside it
    edit->setCursorFrame(15);
    EXPECT_EQ(scene().focus, second);  // the next object of its own layer, not the cursor layer's
    edit->setCursorFrame(25);
    EXPECT_EQ(scene().focus, second);  // nothing on its layer there: the focus stays

    // With the setting off the focus stays on the second object, although the cursor now stands in
    // the first.
    edit->settings().moveFrameFollowFocusObject = 0;
    edit->setCursorFrame(3);
    EXPECT_EQ(scene().focus, second);
    (void)other;
}

TEST_F(EditServiceFixture, AdjustTargetLayerRangeReachesTheHighestSelectedLayer) {
    std::shared_ptr<Object> control;
    {
        // The inner block closes this section before place opens one of its own, and the control
        // is complete by then.
        UpdateSection section(*edit);
        section.objectLists = 1;
        control = scene().createEmptyObject(2, 0, 9);
        control->effects = {std::make_shared<TestControl>(0)};
        control->controlsLayers = 1;
    }
    auto three = place(3, 0, 9), five = place(5, 0, 9);
    for (const auto& o : {control, three, five}) edit->selectObject(o, false);
    // The control is on layer 2 and the highest selected layer is 5, so its range becomes 5 - 2 =
    // 3. A single undo takes it back to 0.
    edit->adjustTargetLayerRange();
    EXPECT_EQ(control->effects[0]->getLayerRange()->value, 3);
    undo->undo();
    EXPECT_EQ(control->effects[0]->getLayerRange()->value, 0);
}

// The system's recovery callback runs on a thread of its own while the user-interface thread
// stands still: the exception backup and the recovery file are written, the backup timer is
// left to its own thread, no automatic backup follows, and the next start offers the recovery
// file and shows the project again.
TEST_F(EditServiceFixture, RecoveryCallbackOnAnotherThreadSavesAndTheNextStartRestores) {
    const std::wstring recover = dataPath(L"recover.kvp2");
    cleanup = {recover};
    const std::wstring folder = System::FileName::expanded(edit->backupHistory.folder);
    auto backupsNamed = [&](const wchar_t* prefix) {
        return System::File::findFiles(folder + L"\\" + prefix + L"_*.kvp2", folder);
    };
    // Removes backups left by earlier runs, since the checks below count exactly one exception
    // backup and no automatic one.
    for (const wchar_t* prefix : {L"ExceptionBackup", L"AutoBackup"})
        for (const auto& e : backupsNamed(prefix)) DeleteFileW(e.path.c_str());
    place(4, 0, 9);
    modify();
    edit->settings().autoBackup = 1;
    edit->startBackupTimer();
    ASSERT_TRUE(edit->backupHistory.timerRunning());

    // Started on a thread of its own, as the system does it. This thread only waits meanwhile, so
    // a callback that needed it would run into the 30 seconds and fail the check.
    HANDLE thread = CreateThread(nullptr, 0, &recoveryCallback, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, 30000), WAIT_OBJECT_0);
    CloseHandle(thread);
    EXPECT_TRUE(recovering);
    auto backups = backupsNamed(L"ExceptionBackup");
    ASSERT_EQ(backups.size(), 1u);
    cleanup.push_back(backups[0].path);
    const std::string saved = read(recover);
    // The backup and the recovery file have to hold the same bytes, and the object on layer 4
    // shows that they hold the current project.
    EXPECT_EQ(read(backups[0].path), saved);
    EXPECT_NE(saved.find("layer=4"), std::string::npos) << saved;
    EXPECT_TRUE(edit->backupHistory.timerRunning());  // stopped by its own thread only
    // Makes an automatic backup due, so its absence after the tick is owed to the recovery in
    // progress and not to the interval.
    edit->backupHistory.minutes = 100;
    edit->backupHistory.tick();
    EXPECT_TRUE(backupsNamed(L"AutoBackup").empty());

    // The next start: asked (OK is the default answer), restored, and the file is gone.
    recovering = false;
    // Empties the project first, so the object found afterwards must have come from the recovery
    // file.
    edit->clearProject();
    ASSERT_TRUE(scene().getLayerObjectList(4).objects.empty());
    edit->applicationBegin();
    EXPECT_NE(modal.boxes().find(u8(L"前回アプリケーションが正常に終了しませんでした")), std::string::npos);
    EXPECT_FALSE(exists(recover));
    EXPECT_EQ(scene().getLayerObjectList(4).objects.size(), 1u);
    const std::wstring again = temp(L"recovered_again.kvp2");
    ASSERT_TRUE(edit->saveProject(again, true));
    EXPECT_EQ(read(again), saved);  // the recovered project, byte for byte
    // Stops the timer before the fixture takes the services down.
    edit->clearBackupTimer();
}

TEST_F(EditServiceFixture, RecoveryRestartAndResumeFiles) {
    std::wstring recover = dataPath(L"recover.kvp2"), restart = dataPath(L"restart.kvp2"),
                 resume = dataPath(L"resume.kvp2");
    cleanup = {recover, restart, resume};
    place(4, 0, 9);
    // Leaves an old resume file behind; the recovery has to remove it so that the next start does
    // not reopen that state.
    write(resume, "[project]\r\n");
    edit->applicationRecovery();
    EXPECT_TRUE(recovering);
    EXPECT_TRUE(exists(recover));
    EXPECT_FALSE(exists(resume));
    std::wstring backup = edit->backupHistory.folder;
    std::vector<System::File::Entry> backups =
        System::File::findFiles(System::FileName::expanded(backup) + L"\\ExceptionBackup_*.kvp2",
                                System::FileName::expanded(backup));
    ASSERT_FALSE(backups.empty());
    for (const auto& e : backups) {
        // The part behind the last backslash is the bare file name, which the backup list has to
        // recognise as one of its own.
        EXPECT_TRUE(BackupHistory::isBackupName(e.path.substr(e.path.rfind(L'\\') + 1)));
        EXPECT_EQ(read(e.path), read(recover));
        DeleteFileW(e.path.c_str());
    }
    edit->settings().editResume = 1;
    // The setting asks for a resume file, but the end of a program that is being recovered writes
    // none. With the flag reset the same call writes it.
    edit->applicationEnd();  // no resume save while recovering
    EXPECT_FALSE(exists(resume));
    recovering = false;
    edit->applicationEnd();
    EXPECT_TRUE(exists(resume));
    edit->settings().editResume = 0;

    edit->restartApplication();
    EXPECT_TRUE(restarting);
    EXPECT_TRUE(exists(restart));
    MSG msg;
    // The restart ends the program by posting a quit message. It is taken out of the queue here,
    // or the next message loop on this thread would end at once.
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_TRUE(edit->confirmSaveProject());
    restarting = false;
    edit->clearProject();
    ASSERT_TRUE(edit->loadProject(restart, false, false, false));
    EXPECT_EQ(scene().getLayerObjectList(4).objects.size(), 1u);
}

// A fault in the middle of an edit reaches the recovery with the edit's section still open and
// a new object on layer 2 not yet finished: the backup holds the project as it was before that
// edit, without the half-made object, and the edit leaves no undo step.
TEST_F(EditServiceFixture, RecoveryInsideAnEditWritesTheProjectAsItWasBeforeTheEdit) {
    const std::wstring recover = dataPath(L"recover.kvp2");
    cleanup = {recover};
    // Removes an older recovery file, which could otherwise be read below as the result of this
    // run.
    DeleteFileW(recover.c_str());
    place(4, 0, 9);
    const size_t steps = undo->history()->steps.size();
    // The callback runs while the new object is being set up and the section of the command is
    // still open, which is the moment a fault would interrupt.
    EditCommand::createObject(kTestInput, 2, 0, [&](const std::shared_ptr<Object>& object, UpdateSection&) {
        ASSERT_EQ(object->layer, 2);
        edit->applicationRecovery();  // as the fault handler calls it on the faulting thread
    });
    recovering = false;
    const std::string saved = read(recover);
    EXPECT_NE(saved.find("layer=4"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("layer=2"), std::string::npos) << saved;
    EXPECT_TRUE(scene().getLayerObjectList(2).objects.empty());
    // The half-made object is gone from the scene, and the abandoned command has added nothing to
    // undo.
    EXPECT_EQ(undo->history()->steps.size(), steps);
    const std::wstring folder = System::FileName::expanded(edit->backupHistory.folder);
    for (const auto& e : System::File::findFiles(folder + L"\\ExceptionBackup_*.kvp2", folder)) {
        EXPECT_EQ(read(e.path), saved);
        DeleteFileW(e.path.c_str());
    }
}

TEST_F(EditServiceFixture, AutomaticBackupOfAnEditedProject) {
    std::wstring folder = System::FileName::expanded(L"%AppData%\\edit_backups");
    System::File::createDirectory(folder);
    edit->backupHistory.folder = folder;
    edit->backupHistory.interval = 1;
    edit->backupHistory.files.clear();
    // Sets the last backup level with the present edit count, so the first tick finds no new edits
    // and writes nothing. The object placed next raises the count, and the second tick writes one
    // file.
    edit->backupHistory.lastEditCount = int64_t(UpdateSection::editCounter());
    edit->backupHistory.tick();
    EXPECT_TRUE(edit->backupHistory.files.empty());
    place(6, 0, 9);
    edit->backupHistory.tick();
    ASSERT_EQ(edit->backupHistory.files.size(), 1u);
    std::wstring written = edit->backupHistory.getFile(0);
    EXPECT_NE(read(written).find("[project]"), std::string::npos);
    // The file has to go first, because RemoveDirectoryW removes empty folders only.
    DeleteFileW(written.c_str());
    RemoveDirectoryW(folder.c_str());
}

TEST_F(EditServiceFixture, StartupRestoresTheCrashedProjectWhenAskedAndAppliesTheLimits) {
    std::wstring recover = dataPath(L"recover.kvp2");
    cleanup = {recover};
    place(7, 0, 9);
    ASSERT_TRUE(edit->saveProject(recover, true));
    edit->clearProject();
    edit->settings().historyFileMax = 0;
    // Above the limit: the history takes 100 and not 250.
    edit->settings().autoBackupFileMax = 250;
    edit->projectHistory.files = {L"C:\\a.kvp2"};

    answers("1");  // OK: restore
    edit->applicationBegin();
    EXPECT_NE(modal.boxes().find("Kelvra Tobrin2\t前回アプリケーションが正常に終了しませんでした\\n\\nプロジェクトを復元しますか？"),
              std::string::npos);
    EXPECT_EQ(scene().getLayerObjectList(7).objects.size(), 1u);
    EXPECT_FALSE(exists(recover));
    EXPECT_TRUE(edit->projectHistory.files.empty());  // "HistoryFileMax" 0 empties the list
    EXPECT_EQ(edit->backupHistory.max, 100);
    EXPECT_TRUE(edit->backupHistory.timerRunning());
    // Ending the application stops the backup timer that its start had set going.
    edit->applicationEnd();
    EXPECT_FALSE(edit->backupHistory.timerRunning());
}

TEST_F(EditServiceFixture, NewProjectScenesFromFilesAndInformation) {
    answers("", L"*");
    ASSERT_TRUE(edit->createProject(1280, 720, 30000, 1001, 48000, System::RGBA{0, 0, 0, 1}));
    EXPECT_EQ(scene().width, 1280);
    EXPECT_EQ(scene().videoScale, 1001);
    EXPECT_TRUE(edit->project.path.empty());

    place(0, 0, 299);
    scene().name = L"本編";
    std::wstring file = temp(L"本編.scene");
    // The file dialog takes its path from the scripted texts, so the scene is saved under the name
    // registered for cleanup.
    answers("", file.c_str());
    ASSERT_TRUE(edit->saveScene(0));
    EXPECT_NE(modal.boxes().find("selectSaveFile\t"), std::string::npos);
    // The loaded scene is added and displayed, so scene() below refers to the copy from the file
    // and not to the one that was saved.
    ASSERT_TRUE(edit->loadScene(file, -1));
    EXPECT_EQ(u8(scene().name), "本編");
    EXPECT_EQ(scene().getLayerObjectList(0).objects.size(), 1u);

    std::wstring broken = temp(L"broken.scene");
    // There is no scene in this text, so the load has to fail without leaving an empty scene
    // behind or changing the one displayed.
    write(broken, "[nothing]\r\n");
    size_t count = edit->project.scenes.size();
    int32_t shown = edit->project.displaySceneId;
    EXPECT_FALSE(edit->loadScene(broken, -1));
    EXPECT_EQ(edit->project.scenes.size(), count);
    EXPECT_EQ(edit->project.displaySceneId, shown);

    // At 30 frames a second the 300 frames of the object give exactly 10 seconds.
    scene().videoRate = 30;
    scene().videoScale = 1;
    scene().width = 1920;
    scene().height = 1080;
    EXPECT_EQ(u8(scene().getInformationText()),
              "本編\nTotalTime: 00:00:10\nVideo: 1920 x 1080 / 30fps\nAudio: 48khz\n");
}

namespace {

// Sets the key state of the calling thread; the high bit, 0x80, means the key is down. The table
// is read first so that the other 255 entries are written back unchanged.
void setControlKey(bool down) {
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_CONTROL] = down ? 0x80 : 0;
    SetKeyboardState(keys);
}

}  // namespace

// The information the scene tooltips show: trailing zeros dropped, the length cut to whole
// seconds. This program has no frame-rate presets, so a fractional rate shows as divided (the
// setting window's test shows 29.97 through the presets).
TEST_F(EditServiceFixture, SceneInformationTellsLengthSizeAndRates) {
    // The length is the last frame plus one, divided by the rate: 300 * 1001 / 30000 is 10.01 and
    // shows as 10 seconds, 90000 / 25 is one hour, and 10 * 2 / 7 is 2.86 and shows as 2. A single
    // frame shows as zero.
    const struct {
        int32_t lastFrame, rate, scale, width, height, audioRate;
        const char* text;
    } cases[] = {
        {299, 30000, 1001, 640, 360, 44100, "S\nTotalTime: 00:00:10\nVideo: 640 x 360 / 29.97003fps\nAudio: 44.1khz\n"},
        {89999, 25, 1, 1280, 720, 22050, "S\nTotalTime: 01:00:00\nVideo: 1280 x 720 / 25fps\nAudio: 22.05khz\n"},
        {0, 24000, 1001, 1, 1, 8000, "S\nTotalTime: 00:00:00\nVideo: 1 x 1 / 23.976024fps\nAudio: 8khz\n"},
        {9, 7, 2, 320, 240, 48000, "S\nTotalTime: 00:00:02\nVideo: 320 x 240 / 3.5fps\nAudio: 48khz\n"},
    };
    for (const auto& c : cases) {
        // A scene of its own, not part of the project, so the fields can be set freely without an
        // edit section.
        Scene s(5, 5);
        s.name = L"S";
        s.lastFrame = c.lastFrame;
        s.videoRate = c.rate, s.videoScale = c.scale;
        s.width = c.width, s.height = c.height;
        s.audioRate = c.audioRate;
        EXPECT_EQ(u8(s.getInformationText()), c.text);
    }
}

TEST_F(EditServiceFixture, ClicksSelectGroupsAndControlClicksToggle) {
    auto a = place(0, 0, 9), b = place(1, 0, 9), c = place(2, 0, 9);
    auto group = std::make_shared<Group>();
    Group::setGroup(*b, group);
    Group::setGroup(*c, group);
    // Stand in for two controls; their addresses are what the mouse service stores and compares.
    int first = 0, second = 0;
    const auto& selected = scene().selection.objects;

    edit->clickObject(&first, a, false);
    EXPECT_EQ(mouse->selectControl, &first);
    EXPECT_EQ(mouse->selectMarker, Window::WindowMouseService::kClaimControlKey);
    // With a already selected, b brings c along through the group, which makes 3. The claim on the
    // mouse stays with the control clicked first.
    edit->clickObject(&second, b, true);  // the whole group; the claim stays
    EXPECT_EQ(selected.size(), 3u);
    EXPECT_EQ(mouse->selectControl, &first);

    setControlKey(true);
    // Pressing on an object with Control held only remembers it; the toggle follows on release.
    // This leaves room for a drag to begin in between.
    edit->setClickObject(a);
    EXPECT_EQ(scene().selection.clickObject, a.get());
    edit->toggleSelectObject(&second);  // Control released on a: a leaves the selection
    // Released before the checks, so the key is not left down for the calls that follow.
    setControlKey(false);
    EXPECT_FALSE(a->selected);
    EXPECT_EQ(selected.size(), 2u);

    mouse->releaseSelection();
    // While a drag may still begin the release must not clear the selection, as the drag would
    // then have nothing to move.
    mouse->pendingDrag = true;
    edit->toggleSelectObject(&second);  // a drag may follow: the selection stays, claimed for it
    EXPECT_EQ(selected.size(), 2u);
    EXPECT_EQ(mouse->selectMarker, Window::WindowMouseService::kClaimDrag);
    mouse->pendingDrag = false;
    edit->toggleSelectObject(&second);  // a plain click elsewhere clears it
    EXPECT_TRUE(selected.empty());
    // Gives up the claim that refers to the address of a local variable before the test ends.
    mouse->releaseSelection();
}
