// Alias and preset files: written as UTF-8 lines ended by CR LF without a byte-order mark, read
// back into the scene as one undoable step, and refused whole when broken or badly named.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ProjectFixtures.h"
#include "core/EventService.h"
#include "core/FileName.h"
#include "core/LogCapture.h"
#include "core/ModalRecord.h"
#include "core/Singleton.h"
#include "core/BaseMenu.h"
#include "core/Text.h"
#include "effect/EffectDefine.h"
#include "effect/EffectPresetManager.h"
#include "project/EditCommand.h"
#include "project/EditService.h"
#include "project/Group.h"
#include "project/Scene.h"
#include "project/UndoService.h"
#include "window/WindowService.h"

using namespace Edit;
namespace Cmd = Edit::EditCommand;

namespace {

// The focus object is written with the project but is no part of an undo step.
inline std::string withoutFocus(std::string file) {
    // The search starts again from the beginning after each erase, and the 9 erased characters are
    // "focus=1" plus CR LF, so the whole line goes and no empty line stays behind to upset a
    // comparison.
    for (size_t p; (p = file.find("focus=1\r\n")) != std::string::npos;) file.erase(p, 9);
    return file;
}

std::string u8(const std::wstring& text) { return System::toUtf8(text); }

std::string readBytes(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The lines of a file that must be UTF-8 text ended by CR LF with no byte-order mark.
std::vector<std::string> crlfLines(const std::wstring& path) {
    // Failures are reported with EXPECT rather than ASSERT because ASSERT returns without a value
    // and so cannot be used in a function that returns one. Callers therefore check the line count
    // themselves before they index the result.
    const std::string bytes = readBytes(path);
    EXPECT_FALSE(bytes.empty()) << u8(path);
    EXPECT_NE(bytes.rfind("\xEF\xBB\xBF", 0), 0u) << "byte-order mark";
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t lf; (lf = bytes.find('\n', from)) != std::string::npos; from = lf + 1) {
        EXPECT_TRUE(lf > from && bytes[lf - 1] == '\r') << "line " << lines.size() << " not ended by CR LF";
        // The length leaves out the CR as well as the LF: for "[0]\r\n" the LF is at 4 and from is
        // 0, so 3 characters are kept.
        lines.push_back(bytes.substr(from, lf - from - 1));
    }
    // After the loop, from is one past the last LF, which equals the file size only when nothing
    // follows that LF.
    EXPECT_EQ(from, bytes.size()) << "last line without CR LF";
    return lines;
}

// The key lines of one section, in order.
std::vector<std::string> sectionOf(const std::vector<std::string>& lines, const std::string& name) {
    std::vector<std::string> body;
    bool in = false;
    for (const auto& line : lines) {
        // The whole header must match, so asking for "0" stops at "[0.0]" and the keys of an
        // object's effects are not mixed with its own. A section that is absent gives an empty
        // list.
        if (!line.empty() && line[0] == '[') in = line == "[" + name + "]";
        else if (in) body.push_back(line);
    }
    return body;
}

bool has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

struct FileFixture : ::testing::Test {
    // Members are built in this order and destroyed in reverse, so the edit service goes first,
    // while the undo, window and event services and the log still exist. Keep edit last when
    // adding members.
    LogCapture log;
    ModalRecord modal{L"alias_preset_modal.txt"};
    System::Singleton<Event::EventService>::Holder events;
    System::Singleton<Window::WindowService>::Holder window;
    System::Singleton<Undo::UndoService>::Holder undo;
    System::Singleton<EditService>::Holder edit;
    std::vector<std::wstring> written;

    ~FileFixture() override {
        // The answers live in the environment of the process, so any left over would reach the
        // dialogs of the next test. The destructor also runs when an ASSERT ends a test early,
        // which is why the cleanup is here and not at the end of the tests.
        _wputenv_s(L"KELVRA2_MODAL_TEXTS", L"");
        _putenv_s("KELVRA2_MODAL_ANSWERS", "");
        for (const auto& path : written) DeleteFileW(path.c_str());
    }
    Scene& scene() { return *edit->currentScene; }
    // Keeps a copy in data\edit_files for the check by `file` after the run.
    void keep(const std::wstring& path, const wchar_t* name) {
        const std::wstring folder = System::FileName::expanded(L"%AppData%\\edit_files");
        // The result is ignored since the folder may exist from an earlier test or run. The copy
        // below replaces an older file of the same name, and its own check reports a folder that
        // could not be made.
        CreateDirectoryW(folder.c_str(), nullptr);
        EXPECT_TRUE(CopyFileW(path.c_str(), (folder + L"\\" + name).c_str(), FALSE));
    }
    std::wstring alias(const std::wstring& name) {
        // The path is noted for deletion when it is asked for, whether or not the file exists yet.
        // Tests also use this for files that must stay missing, where the delete in the destructor
        // simply fails.
        written.push_back(System::FileName::expanded(L"%Alias%\\" + name));
        return written.back();
    }
    std::shared_ptr<Object> place(int32_t layer, int32_t start, int32_t end, std::vector<int32_t> sections = {}) {
        auto object = addObject(scene(), layer, start, end, std::move(sections));
        scene().refreshObjectList();
        return object;
    }
    // Gives the scene as the bytes of a project file, written to a temporary file that is deleted
    // again. Tests take it before a command and compare after an undo or a refused load, which
    // catches a change in anything the project stores, not just in the fields a test thinks of.
    std::string saved() {
        const std::wstring file = System::FileName::expanded(L"%AppData%\\alias_preset.kvp2");
        edit->project.saveProjectFile(file);
        std::string bytes = readBytes(file);
        DeleteFileW(file.c_str());
        return withoutFocus(bytes);
    }
    // Runs the posted boxes on this thread and gives what they showed.
    std::string shownBoxes() {
        // Windows hands out the quit message only after the messages already posted to the thread,
        // so the waiting boxes are handled first and the loop then ends instead of waiting for
        // more input.
        PostQuitMessage(0);
        window->processMessage();
        return modal.boxes();
    }
    // Writes each object as layer:start-end, with its section points after bars, in order of layer
    // and then of the layer's list. Section points count from the object's start: "0:100-199|50"
    // has its point at frame 150.
    std::string layout() {
        std::string text;
        for (int32_t layer = 0; layer < scene().layerCount(); ++layer)
            for (const auto& o : scene().getLayerObjectList(layer).objects) {
                text += (text.empty() ? "" : " ") + std::to_string(layer) + ":" + std::to_string(o->start) + "-" +
                        std::to_string(o->end);
                for (int32_t b : o->sections) text += "|" + std::to_string(b);
            }
        return text;
    }
};

}  // namespace

TEST_F(FileFixture, SelectedObjectsBecomeAnAliasWithTheirGroupsAndComeBackAtTheCursor) {
    auto a = place(3, 10, 19), b = place(4, 15, 29), c = place(3, 40, 49);
    auto group = std::make_shared<Group>();
    Group::setGroup(*a, group);
    Group::setGroup(*b, group);
    a->name = L"名前";
    for (const auto& o : {a, b, c}) scene().selectObject(o);
    // A tab separates the fields of one dialog, here the alias name and its label; in other tests
    // a bar separates the answers of dialogs shown one after another.
    _wputenv_s(L"KELVRA2_MODAL_TEXTS", L"組\t素材");
    Cmd::saveSelectObjectAlias();
    const std::wstring path = alias(L"組.object");
    keep(path, L"objects.object");
    auto lines = crlfLines(path);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "[0]");
    // The two grouped objects carry the same group number, and the third has no group line at all.
    // Comparing whole sections also proves that no other keys are written.
    EXPECT_EQ(sectionOf(lines, "0"), (std::vector<std::string>{"layer=3", "frame=10,19", "name=名前", "group=1"}));
    EXPECT_EQ(sectionOf(lines, "1"), (std::vector<std::string>{"layer=4", "frame=15,29", "group=1"}));
    EXPECT_EQ(sectionOf(lines, "2"), (std::vector<std::string>{"layer=3", "frame=40,49"}));
    // The number after the dot is the effect's place in its object, so 2.1 is the second effect of
    // the third object, its output.
    EXPECT_TRUE(has(sectionOf(lines, "2.1"), "effect.name=" + u8(kTestOutput)));
    // The flag starts false, so the test fails both when the registry has no entry of that name
    // and when the entry has another label.
    bool filed = false;
    for (const auto& entry : Effect::EffectService::current().aliases())
        if (entry->aliasName == L"組") filed = entry->label == L"素材";
    EXPECT_TRUE(filed);

    scene().clearAllLayers();
    scene().selection = {};
    place(1, 0, 105);  // the copy of b would overlap: everything slides right
    const std::string before = saved();
    // The earliest frame and top layer of the alias, 10 and 3, land on frame 100 and layer 0. That
    // puts b at 105-119 on layer 1, where frame 105 is taken, so the three copies move by one
    // frame together: a to 101-110, b to 106-120 and c to 131-140.
    Cmd::loadObjectAlias(path, 0, 100);
    EXPECT_EQ(layout(), "0:101-110 0:131-140 1:0-105 1:106-120");
    EXPECT_EQ(scene().focus, scene().getLayerObjectList(0).objects.at(0));
    EXPECT_TRUE(scene().focus->name.empty());  // copies do not take names
    // On layer 1 the blocking object comes first, so index 1 is the copy of b. The equal group
    // numbers in the file must become one shared group again.
    EXPECT_EQ(scene().getLayerObjectList(0).objects[0]->group, scene().getLayerObjectList(1).objects[1]->group);
    // A single undo has to take away the three copies together.
    undo->undo();
    EXPECT_EQ(saved(), before);
}

TEST_F(FileFixture, OneObjectFromTheTimelineKeepsItsFramesAndFromThePanelTakesTheDefaultLength) {
    // The section point 50 lies at frame 150, which is why the file holds the absolute frames
    // 100,150,199.
    auto o = place(0, 100, 199, {50});
    o->name = L"名前";
    // Nothing is selected here, so the command for selected objects falls back to the focus object
    // and writes the single-object form, headed [Object] instead of [0].
    scene().focus = o;
    _wputenv_s(L"KELVRA2_MODAL_TEXTS", L"単体|全体形");
    Cmd::saveSelectObjectAlias();
    Cmd::saveObjectAlias(o);
    const std::wstring timeline = alias(L"単体.object"), panel = alias(L"全体形.object");
    keep(timeline, L"object.object");
    auto lines = crlfLines(timeline);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "[Object]");
    EXPECT_EQ(lines[1], "frame=100,150,199");
    EXPECT_EQ(lines[2], "name=名前");
    EXPECT_TRUE(has(crlfLines(panel), "name=名前"));
    EXPECT_FALSE(has(crlfLines(panel), "frame=100,150,199"));
    EXPECT_NE(modal.boxes().find(u8(L"エイリアスを作成 - オブジェクト")), std::string::npos);
    EXPECT_NE(modal.boxes().find(u8(L"エイリアスを作成 - 全体")), std::string::npos);

    Cmd::loadObjectAlias(timeline, 2, 500);
    Cmd::loadObjectAlias(panel, 3, 0);
    Cmd::loadObjectAlias(timeline, 0, 150);  // overlaps the source: placed behind it
    // The timeline alias keeps its 100 frames and its section point wherever it lands, so 500
    // gives 500-599. Asked for frame 150 it meets the source at 100-199 and moves to 200-299. The
    // panel alias has no frame line and gets 81 frames, 0-80, without a section.
    EXPECT_EQ(layout(), "0:100-199|50 0:200-299|50 2:500-599|50 3:0-80");
    // An alias of one object does restore the name, unlike the copies made from an alias of
    // several objects.
    EXPECT_EQ(scene().getLayerObjectList(2).objects.at(0)->name, L"名前");
}

TEST_F(FileFixture, EffectAliasesMakeObjectsOrJoinAChainBeforeTheReference) {
    auto o = place(0, 0, 99);
    auto filter = o->addEffectByName(kAllItems);
    _wputenv_s(L"KELVRA2_MODAL_TEXTS", L"効果");
    Cmd::saveEffectAlias(filter);
    const std::wstring path = alias(L"効果.effect");
    keep(path, L"filter.effect");
    auto lines = crlfLines(path);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "[Effect.0]");
    EXPECT_EQ(lines[1], "effect.name=" + u8(kAllItems));

    Cmd::loadObjectAlias(path, 5, 0);
    auto made = scene().getLayerObjectList(5).objects.at(0);
    // An effect alias holds no frames, so the object made from it takes the default length of 81
    // frames, as the panel alias does.
    EXPECT_EQ(layout(), "0:0-99 5:0-80");
    EXPECT_EQ(made->effects.at(0)->name, std::wstring(kAllItems));

    auto tail = o->addEffectByName(kTestFilter);
    const std::string before = saved();
    Cmd::loadEffectAlias(o, path, tail.get(), true);  // in place of the reference
    // The chain was input, output, the first filter and tail. The loaded effect takes the place of
    // tail at index 3, so the count stays at 4.
    ASSERT_EQ(o->effects.size(), 4u);
    EXPECT_EQ(o->effects[3]->name, std::wstring(kAllItems));
    undo->undo();
    EXPECT_EQ(saved(), before);

    // The registry's entry of the file places it and adds it the same way.
    Effect::AliasDefine* entry = nullptr;
    // Both name and kind are compared, because an object alias may bear the same name as an effect
    // alias. The raw pointer is borrowed from the registry and must not be deleted here.
    for (const auto& define : Effect::EffectService::current().aliases())
        if (define->aliasName == L"効果" && define->kindText == L"effect") entry = define.get();
    ASSERT_TRUE(entry);
    entry->createObject(6, 10, false);
    EXPECT_EQ(layout(), "0:0-99 5:0-80 6:10-90");
    entry->addToObject(o, tail.get(), false);  // a filter goes before the reference
    ASSERT_EQ(o->effects.size(), 5u);
    EXPECT_EQ(o->effects[3]->name, std::wstring(kAllItems));
    // This compares instances, not names: the undo above must have brought back tail itself, now
    // pushed from index 3 to 4 by the inserted filter.
    EXPECT_EQ(o->effects[4], tail);
}

TEST_F(FileFixture, BrokenOrMissingAliasesChangeNothingAndPostOneMessage) {
    auto o = place(0, 0, 99);
    const std::wstring broken = alias(L"壊れた.effect"), objects = alias(L"壊れた.object");
    // The first effect is valid and the second unknown, so a loader that applied effects while
    // reading would leave the first one behind. The object file below is built alike: its first
    // object is complete, its second has one frame number and no effects.
    std::ofstream(broken.c_str(), std::ios::binary) << "[Effect.0]\r\neffect.name=" << u8(kTestFilter)
                                                    << "\r\n[Effect.1]\r\neffect.name=" << u8(L"無い効果") << "\r\n";
    std::ofstream(objects.c_str(), std::ios::binary) << "[0]\r\nlayer=0\r\nframe=0,9\r\n[0.0]\r\neffect.name="
                                                     << u8(kTestInput) << "\r\n[1]\r\nlayer=1\r\nframe=5\r\n";
    const std::string before = saved();
    Cmd::loadEffectAlias(o, broken, nullptr, false);
    Cmd::loadObjectAlias(broken, 1, 0);
    Cmd::loadObjectAlias(objects, 1, 0);
    Cmd::loadObjectAlias(alias(L"無い.object"), 1, 0);
    EXPECT_EQ(saved(), before);
    const std::string boxes = shownBoxes();
    size_t count = 0;
    for (size_t p = 0; (p = boxes.find(u8(L"エイリアスの読み込みに失敗しました"), p)) != std::string::npos; ++p) ++count;
    // One message for each of the four loads above, the missing file included.
    EXPECT_EQ(count, 4u);
}

TEST_F(FileFixture, AliasNamesThatAreNoPlainFileNameAreRefusedAndOverwritesAsk) {
    auto o = place(0, 0, 9);
    // Names with characters a name may not hold are refused by the dialog itself (which an
    // unattended run ends); a reserved file name by the command, which asks again.
    for (const wchar_t* refused : {L"..\\外", L"a/b"}) {
        _wputenv_s(L"KELVRA2_MODAL_TEXTS", refused);
        Cmd::saveObjectAlias(o);
    }
    // The first save uses two answers: CON is refused and the dialog returns for the good name.
    // The second save uses the remaining good name and then the empty answer after the last bar.
    _wputenv_s(L"KELVRA2_MODAL_TEXTS", L"CON|良い名前|良い名前|");
    Cmd::saveObjectAlias(o);
    EXPECT_EQ(GetFileAttributesW(alias(L"良い名前.object").c_str()) != INVALID_FILE_ATTRIBUTES, true);
    EXPECT_EQ(GetFileAttributesW(System::FileName::expanded(L"%AppData%\\外.object").c_str()), INVALID_FILE_ATTRIBUTES);
    std::string boxes = modal.boxes();
    size_t refused = 0;
    for (size_t p = 0; (p = boxes.find(u8(L"使用できない文字"), p)) != std::string::npos; ++p) ++refused;
    // Two refusals come from the loop above and one from CON.
    EXPECT_EQ(refused, 3u);

    Cmd::saveObjectAlias(o);  // the same name: the overwrite question's default declines, the
                              // dialog comes back with the name, and the empty answer cancels
    boxes = modal.boxes();
    EXPECT_NE(boxes.find(u8(L"同名のエイリアスが存在しています")), std::string::npos);
    EXPECT_NE(boxes.find(u8(L"全体\t良い名前")), std::string::npos);
}

TEST_F(FileFixture, PresetsAreSavedListedAndAppliedWithTheirChecks) {
    using Effect::EffectPresetManager;
    auto o = place(0, 0, 99, {50});
    auto filter = o->addEffectByName(kAllItems);
    o->addEffectByName(kTestFilter);
    static_cast<AllItemsEffect&>(*filter).integer.value = 42;
    // The item the user took out last time starts unchecked (the rows edit those marks).
    Effect::EffectService::current().findEffect(kAllItems).presetExclude = L"文字列";
    // The fields are name, folder and which effects to take. The first answer has an empty folder
    // and takes this filter with those after it; the second puts its preset in a folder and takes
    // this filter's own items alone.
    _wputenv_s(L"KELVRA2_MODAL_TEXTS", L"強め\t\t自身以降のフィルタ効果を含める|弱め\t仲間\t自身の項目のみ");
    EffectPresetManager::showCreatePresetDialog(o->effects, filter.get(), false);
    EffectPresetManager::showCreatePresetDialog(o->effects, filter.get(), false);
    // Dots join the parts of the file name: the effect, then the folder if there is one, then the
    // preset name.
    const std::wstring all = System::FileName::expanded(L"%Preset%\\" + std::wstring(kAllItems) + L".強め.preset");
    const std::wstring self = System::FileName::expanded(L"%Preset%\\" + std::wstring(kAllItems) + L".仲間.弱め.preset");
    written.push_back(all);
    written.push_back(self);
    keep(all, L"all.preset");
    auto lines = crlfLines(all);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "[Preset]");
    EXPECT_EQ(lines[1], "target=all");
    EXPECT_EQ(lines[2], "[Effect.0]");
    EXPECT_TRUE(has(sectionOf(lines, "Effect.0"), u8(L"整数=42")));
    EXPECT_FALSE(has(sectionOf(lines, "Effect.0"), u8(L"文字列=")));  // left out by the user
    EXPECT_TRUE(has(sectionOf(lines, "Effect.1"), "effect.name=" + u8(kTestFilter)));
    EXPECT_EQ(u8(Effect::EffectService::current().findEffect(kAllItems).presetExclude), u8(L"文字列"));
    // Saved for the effect alone, so the filter that follows it in the chain is not in the file.
    EXPECT_FALSE(has(crlfLines(self), "[Effect.1]"));

    auto list = EffectPresetManager::getPresetList(*filter);
    ASSERT_EQ(list.size(), 2u);
    // The preset in a folder is listed ahead of the one without.
    EXPECT_EQ(u8(list[0].folder), u8(L"仲間"));
    EXPECT_EQ(u8(list[0].name), u8(L"弱め"));
    EXPECT_EQ(u8(list[1].name), u8(L"強め"));
    EXPECT_EQ(EffectPresetManager::getPresetFolderList(*filter), std::vector<std::wstring>{L"仲間"});

    // Applied from the preset menu to a chain of another shape: the filters after it are
    // replaced, sections follow.
    auto target = place(1, 0, 99, {10, 20, 30});
    auto other = target->addEffectByName(kAllItems);
    target->addEffectByName(kAllItems);
    target->addEffectByName(kAllItems);
    Window::BaseMenu menu;
    EffectPresetManager::appendPresetMenu(menu, target, other, false);
    ASSERT_EQ(menu.items().size(), 4u);  // the folder, one preset, a separator, create
    const Window::BaseMenu::Item* folder = menu.find(L"仲間");
    ASSERT_TRUE(folder && folder->submenu);
    EXPECT_TRUE(folder->submenu->find(L"弱め"));
    EXPECT_TRUE(menu.items()[2].separator());
    EXPECT_TRUE(menu.find(L"現在の設定でプリセットを作成"));
    Window::BaseMenu none;  // an effect without presets: the create entry alone
    EffectPresetManager::appendPresetMenu(none, o, o->effects.back(), true);
    EXPECT_EQ(none.items().size(), 1u);
    const std::string before = saved();
    menu.find(L"強め")->command();
    // The target had five effects: input, output and three filters. Applying to the one at index 2
    // removes the three filters and puts the preset's two in their place, which leaves four.
    ASSERT_EQ(target->effects.size(), 4u);
    EXPECT_EQ(static_cast<AllItemsEffect&>(*target->effects[2]).integer.value, 42);
    EXPECT_EQ(target->effects[3]->name, std::wstring(kTestFilter));
    EXPECT_EQ(itemX(*target, 3).values.size(), 5u);
    undo->undo();
    EXPECT_EQ(saved(), before);

    // Another top effect, an unknown effect and a bad target change nothing.
    const std::wstring bad = System::FileName::expanded(L"%Preset%\\bad.preset");
    written.push_back(bad);
    // Each text is sound up to one fault: a top effect that differs from the one it is applied to,
    // an unknown second effect, and a target that is neither self nor all.
    for (std::string text : {"[Preset]\r\ntarget=self\r\n[Effect.0]\r\neffect.name=" + u8(kTestFilter) + "\r\n",
                             "[Preset]\r\ntarget=all\r\n[Effect.0]\r\neffect.name=" + u8(kAllItems) +
                                 "\r\n[Effect.1]\r\neffect.name=" + u8(L"無い効果") + "\r\n",
                             std::string("[Preset]\r\ntarget=some\r\n")}) {
        std::ofstream(bad.c_str(), std::ios::binary | std::ios::trunc) << text;
        EXPECT_FALSE(EffectPresetManager::loadMultiEffectPresetFile(bad, target, other.get()));
        EXPECT_EQ(saved(), before);
    }
    EXPECT_NE(modal.boxes().find(u8(L"プリセットの読み込みに失敗しました")), std::string::npos);
    EXPECT_THROW(EffectPresetManager::getPresetFilePath(*filter, L"..\\x", L""), std::exception);
    // A dot inside a part is refused because dots separate the parts of a preset's file name, and
    // the name could no longer be split back into folder and preset.
    EXPECT_THROW(EffectPresetManager::getPresetFilePath(*filter, L"a", L"b.c"), std::exception);
}
