// A general plug-in (tests/plugin/host/dll/general.c) loaded after the trust question: what it
// registers, its edits through the edit section from a menu, a filter button and a thread of its
// own (one undo step each), its project data kept in the project file, and its refusals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "../../common/ComEnvironment.h"
#include "../../common/MessagePump.h"
#include "../../core/ModalRecord.h"
#include "../../core/TestFiles.h"
#include "../../project/ProjectFixtures.h"
#include "PluginTestFiles.h"
#include "../PluginTestSupport.h"
#include "dll/general_seen.h"
#include "core/Dialog.h"
#include "core/EventService.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "effect/EffectDefine.h"
#include "effect/EffectItemData.h"
#include "effect/EffectService.h"
#include "media/Direct2DService.h"
#include "media/Direct3DService.h"
#include "media/ImageService.h"
#include "media/ResourceService.h"
#include "plugin/CommonEditSection.h"
#include "plugin/CommonPluginService.h"
#include "plugin/FilterPluginService.h"
#include "plugin/InputService.h"
#include "plugin/OutputService.h"
#include "plugin/PluginHandle.h"
#include "project/EditCommand.h"
#include "plugin/ModuleService.h"
#include "plugin/PluginDll.h"
#include "project/EditService.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "project/UndoService.h"
#include "project/UpdateSection.h"

namespace {

// The main window's part: event commands reach the event service on this thread.
LRESULT CALLBACK commandProc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
    // The window belongs to the thread that created it, so a command sent or posted from another
    // thread is handled here only when the test thread serves its messages. That is why tests that
    // wait for a plug-in thread have to pump.
    if (message == WM_USER) {
        System::Singleton<Event::EventService>::instance()->processEventCommandMessage(w, l);
        return 0;
    }
    return DefWindowProcW(hwnd, message, w, l);
}

// A message-only window that stands in for the main window while a test runs. The handle is made
// by the member initializer, which runs before the constructor body, so the event service is
// handed a finished window.
struct CommandWindow {
    HWND hwnd = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = commandProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"CommonPluginTestCommands";
        // The class is not unregistered, so when a second test in the same process builds this
        // window the registration fails and CreateWindowW uses the class already there. The result
        // is therefore not checked.
        RegisterClassW(&wc);
        return CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    }();
    CommandWindow() { Event::EventService::setCommandWindow(hwnd); }
    ~CommandWindow() {
        // The event service lets go of the handle before the window is destroyed, so no command
        // goes to a dead window.
        Event::EventService::setCommandWindow(nullptr);
        DestroyWindow(hwnd);
    }
};

// The services in their start-up order: the trust list, the GPU, the plug-in services, then
// the registry, undo and the edit service.
struct Services {
    // Members are initialised in the order they are declared, and both constructors rely on that:
    // the whole start-up happens in the initializers below, and the destructor takes the services
    // down in reverse. Moving a member changes the start-up order.
    Services() = default;
    // trustAnswers: the answers to the trust questions, the plug-in's first.
    explicit Services(const char* trustAnswers) : answers(trustAnswers) {}

    // Declared first because the initializer that sets the environment variable reads it. Just the
    // pointer is kept, so the text must outlive this object; the tests pass literals. One answer
    // is given per question, separated by commas.
    const char* answers = "6";
    PluginHostTest::PluginFolder folder;
    ModalRecord modal{L"common-plugin-modal.txt"};
    // A member only so that its initializer runs at this point: after the plug-in folder exists
    // and before the module service is made. The old module.ini is removed and the plug-in is put
    // in place, so a test does not depend on what an earlier one left.
    bool ready = [this] {
        DeleteFileW(System::FileName::expanded(L"%AppData%\\module.ini").c_str());
        folder.add(L"general.kvx2");
        return true;
    }();
    System::Singleton<Setting::SettingService>::Holder settings;
    System::Singleton<Plugin::ModuleService>::Holder modules;
    System::Singleton<Media::ImageService>::Holder images;
    System::Singleton<Media::Direct2DService>::Holder d2d;
    System::Singleton<Media::Direct3DService>::Holder d3d;
    System::Singleton<Resource::ResourceService>::Holder resources;
    // The GPU services' own notices come first; then the trust question.
    bool answered = [this] { return _putenv_s("KELVRA2_MODAL_ANSWERS", answers) == 0; }();
    System::Singleton<Event::EventService>::Holder events;
    // Declared after the event service, so it is destroyed first and commandProc cannot be reached
    // through this window once that service has gone.
    CommandWindow window;
    System::Singleton<Plugin::LogHandleList>::Holder logs;
    System::Singleton<Plugin::ConfigHandleList>::Holder configs;
    System::Singleton<Plugin::InputService>::Holder inputs;
    System::Singleton<Plugin::OutputService>::Holder outputs;
    System::Singleton<Plugin::FilterPluginService>::Holder filters;
    // Comes after the reader, writer and filter services because the plug-in's registrations end
    // up in them; they have to exist when the plug-in is loaded.
    System::Singleton<Plugin::CommonPluginService>::Holder common;
    // As start-up does once every plug-in has registered its readers.
    bool readersListed = [this] { return inputs->updateExtTypeList(), true; }();
    // Made after the plug-ins are loaded; the tests look up the plug-in's button filter here by
    // its effect name.
    System::Singleton<Effect::EffectService>::Holder registry;
    System::Singleton<Undo::UndoService>::Holder undo;
    System::Singleton<Edit::EditService>::Holder edit;

    ~Services() { DeleteFileW(System::FileName::expanded(L"%AppData%\\module.ini").c_str()); }

    // at() throws when no plug-in was loaded, so the tests first assert that exactly one is there
    // and print the recorded boxes if not.
    HMODULE dll() const { return common->plugins().at(0)->handle(); }
    template <class T>
    T proc(const char* name) const {
        // The cast goes through void* because GetProcAddress returns a generic function pointer.
        // Nothing checks T against the export, so it must match the signature in general.c, and a
        // misspelt name gives a null pointer that crashes when called.
        return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(dll(), name)));
    }
    // A reference to the plug-in's own record, not a copy: a reference taken once shows what later
    // calls write. It is valid only while the plug-in stays loaded.
    GENERAL_SEEN& seen() const { return *proc<GENERAL_SEEN* (*)()>("GeneralSeen")(); }
    Edit::Scene& scene() { return *edit->currentScene; }
    // Both ends are inclusive, so 0 to 9 is ten frames. The object list is refreshed after the
    // object is added, so that what is read from the scene next, such as lastFrame, takes it into
    // account.
    std::shared_ptr<Edit::Object> place(int32_t layer, int32_t start, int32_t end) {
        auto object = addObject(scene(), layer, start, end);
        scene().refreshObjectList();
        return object;
    }
    // Gives the position in the list passed in, which is what the menu callbacks take, so the list
    // has to be the one the callback belongs to. A name that is not found gives -1.
    int menuIndex(const std::vector<Plugin::CommonPluginService::MenuEntry>& menus, const wchar_t* name) const {
        for (size_t i = 0; i < menus.size(); ++i)
            if (menus[i].name == name) return int(i);
        return -1;
    }
    // Tests take this count after placing their objects and compare it after the plug-in's call,
    // so only the plug-in's own steps show in the difference.
    size_t steps() const { return undo->history()->steps.size(); }
};

// Waits for the handle while the user-interface thread serves sent and posted commands.
bool waitPumping(HANDLE handle, DWORD timeout = 10000) {
    for (;;) {
        // With one handle, WAIT_OBJECT_0 means the handle was signalled and the next value means
        // messages are waiting; a timeout or a failure ends the loop with false. The timeout
        // starts again after each batch of messages, so it limits one quiet stretch and not the
        // whole wait. A plain wait would block a thread whose edit needs this thread to answer.
        const DWORD r = MsgWaitForMultipleObjects(1, &handle, FALSE, timeout, QS_ALLINPUT);
        if (r != WAIT_OBJECT_0 + 1) return r == WAIT_OBJECT_0;
        TestSupport::pump();
    }
}

// Errors in host functions called by the plug-in are kept by the host instead of being thrown
// through the plug-in's C code. This fetches the kept error as text, and gives an empty string
// when there is none.
std::string pendingError() {
    try {
        Plugin::rethrowPendingHostException();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

TEST(CommonPlugin, RegistersItsMenusFilterAndHandleAndRefusesLateRegistration) {
    Services s;
    ASSERT_EQ(s.common->plugins().size(), 1u) << s.modal.boxes();
    const auto& plugin = *s.common->plugins()[0];
    EXPECT_EQ(plugin.name, L"general");
    EXPECT_EQ(plugin.information, L"汎用テスト");
    // Takes any of the menu lists and keeps their order, so the comparisons below check the order
    // of the entries as well as their names.
    auto names = [](const auto& menus) {
        std::vector<std::wstring> list;
        for (const auto& m : menus) list.push_back(m.name);
        return list;
    };
    EXPECT_EQ(names(s.common->editMenus()), (std::vector<std::wstring>{L"テスト編集", L"テスト引数", L"テスト落ちる"}));
    EXPECT_EQ(names(s.common->importMenus()), std::vector<std::wstring>{L"テスト読込"});
    EXPECT_EQ(names(s.common->configMenus()), (std::vector<std::wstring>{L"テスト設定", L"テスト設定2"}));
    EXPECT_EQ(plugin.configMenu, 1);
    const auto info = s.common->getInformationList();
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].kindLabel, L"汎用プラグイン");
    EXPECT_EQ(s.registry->findEffect(L"ボタン(汎用テスト)").templateEffect->kind, Effect::kKindFilter);
    auto has = [](const auto& list, const wchar_t* name) {
        return std::any_of(list.begin(), list.end(), [&](const auto& p) { return p->name() == name; });
    };
    EXPECT_TRUE(has(s.inputs->readers(), L"汎用入力(テスト)"));
    EXPECT_TRUE(std::any_of(s.outputs->writers().begin(), s.outputs->writers().end(),
                            [](const auto& w) { return w->name == L"汎用出力(テスト)"; }));

    // The parameter entry and the config entries run without an edit section.
    s.common->editMenuCallback(s.menuIndex(s.common->editMenus(), L"テスト引数"));
    EXPECT_EQ(s.seen().param_calls, 42);
    for (const auto& config : s.common->configMenus()) config.run(nullptr);
    EXPECT_EQ(s.seen().config_calls, 11);
    ASSERT_EQ(names(s.common->layerMenus()), std::vector<std::wstring>{L"テストレイヤー"});
    ASSERT_EQ(names(s.common->objectMenus()), std::vector<std::wstring>{L"テストオブジェクト"});
    s.common->layerMenuCallback(0);
    s.common->objectMenuCallback(0);
    EXPECT_EQ(s.seen().layer_calls, 1);
    EXPECT_EQ(s.seen().object_calls, 42);
    // There is one layer entry, so index 1 is the first past the end and must throw rather than
    // reach the plug-in.
    EXPECT_THROW(s.common->layerMenuCallback(1), std::exception);

    s.proc<void (*)()>("GeneralEnumerate")();
    EXPECT_EQ(s.seen().module_types[9], 1);
    EXPECT_EQ(s.seen().module_types[8], 1) << "the button filter";
    EXPECT_GE(s.seen().module_types[7], 1);
    EXPECT_GE(s.seen().module_types[6], 1);
    EXPECT_GE(s.seen().effect_types[1], 1);

    // Registration closed with the start-up.
    s.proc<void (*)()>("GeneralLateRegister")();
    // The plug-in's call returns normally even though it was refused, so the refusal has to be
    // read from the pending error. The menu count below confirms that nothing was added.
    EXPECT_NE(pendingError().find("not register except initialize"), std::string::npos);
    EXPECT_EQ(s.common->editMenus().size(), 3u);
    EXPECT_EQ(s.common->hostTable()->create_edit_handle(), nullptr);
    EXPECT_NE(pendingError().find("not create except initialize"), std::string::npos);
}

// What a plug-in enumerates: the scene changes, the built-in one and a script's, as effects of
// type 3 with their media, and the script files of the script folder as modules of their kinds
// (scene-change scripts are no module row).
TEST(CommonPlugin, EnumeratesSceneChangesAndScriptFiles) {
    // The script files are written before the services are built, because the scripts are found,
    // and their trust questions asked, during start-up. Being declared first, they also outlive
    // the services.
    const TempFile scripts[] = {{L"%Script%\\enum_anm.anm2", "\n"},
                                {L"%Script%\\enum_obj.obj2", "\n"},
                                {L"%Script%\\enum_cam.cam2", "\n"},
                                {L"%Script%\\enum_tra.tra2", "--twopoint\n"},
                                {L"%Script%\\enum_scn.scn2", "\n"}};
    Services s("6,6,6,6,6,6");  // the plug-in and the five scripts are trusted
    ASSERT_EQ(s.common->plugins().size(), 1u) << s.modal.boxes();
    s.proc<void (*)()>("GeneralEnumerate")();
    const std::string changes = s.seen().scene_changes, modules = s.seen().scripts;
    // A row is the type number, a space, the name and a line break. Searching for the number and
    // the line break too means a wrong type or a longer name does not match.
    for (const char* row : {"1 シーンチェンジ\n", "1 enum_scn\n"})
        EXPECT_NE(changes.find(row), std::string::npos) << row << "\n" << changes;
    // Here the bare name is searched for, so the check fails whatever type number the row might
    // carry.
    for (const char* other : {"enum_anm", "enum_obj", "enum_cam", "enum_tra", "グループ制御", "カメラ制御"})
        EXPECT_EQ(changes.find(other), std::string::npos) << other << "\n" << changes;
    for (const char* row : {"1 enum_anm\n", "2 enum_obj\n", "3 enum_cam\n", "4 enum_tra\n"})
        EXPECT_NE(modules.find(row), std::string::npos) << row << "\n" << modules;
    EXPECT_EQ(modules.find("enum_scn"), std::string::npos) << modules;
}

// A fault in the plug-in's effect enumeration callback is reported with the plug-in's file name.
TEST(CommonPlugin, FaultInTheEffectEnumerationCallbackNamesThePlugin) {
    Services s;
    ASSERT_EQ(s.common->plugins().size(), 1u) << s.modal.boxes();
    s.proc<void (*)()>("GeneralEnumerateFault")();
    // The fault does not come out of the plug-in's call as an exception; it is held as the pending
    // error, which must name the callback, the host function that called it and the plug-in.
    const std::string text = pendingError();
    EXPECT_NE(text.find("enum_effect_name_callback"), std::string::npos) << text;
    EXPECT_NE(text.find("Plugin::CommonEditSection::enum_effect_name"), std::string::npos) << text;
    EXPECT_NE(text.find("[Plugin]\ngeneral.kvx2"), std::string::npos) << text;  // besides the faulting module
}

// A plug-in's frame range: one side given completes from the present range or the scene's
// ends, a reversed pair is put in order, both negative select nothing.
TEST(CommonPlugin, SelectRangeCompletesOneSideAndOrdersAReversedPair) {
    Services s;
    ASSERT_EQ(s.common->plugins().size(), 1u) << s.modal.boxes();
    s.place(0, 0, 99);
    ASSERT_EQ(s.scene().lastFrame, 99);
    // The range before the call, the two values the plug-in passes, and the range expected after
    // it; -1 stands for a side not given. With 10 to 50 present, a start of 30 keeps the end 50,
    // but a start of 60 lies past it and runs to the last frame, 99. Likewise an end of 40 keeps
    // the start 10, while an end of 5 lies before it and starts from 0.
    struct Case {
        int32_t present[2];
        int start, end;
        int32_t want[2];
    } cases[] = {
        {{-1, -1}, 10, 20, {10, 20}}, {{-1, -1}, 30, 5, {5, 30}},   {{10, 50}, 30, -1, {30, 50}},
        {{10, 50}, 60, -1, {60, 99}}, {{-1, -1}, 30, -1, {30, 99}}, {{10, 50}, -1, 40, {10, 40}},
        {{10, 50}, -1, 5, {0, 5}},    {{-1, -1}, -1, 40, {0, 40}},  {{10, 50}, -1, -1, {-1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.present[0] << "," << c.present[1] << " <- " << c.start << "," << c.end);
        // The present range is written straight into the scene, so a case does not inherit the
        // result of the one before.
        s.scene().frameRangeStart = c.present[0], s.scene().frameRangeEnd = c.present[1];
        // Starts at a value no case expects, so a range the plug-in failed to write cannot pass
        // for the -1 of an empty selection.
        int range[2] = {-9, -9};
        ASSERT_TRUE(s.proc<bool (*)(int, int, int*)>("GeneralSelectRange")(c.start, c.end, range));
        EXPECT_EQ(s.scene().frameRangeStart, c.want[0]);
        EXPECT_EQ(s.scene().frameRangeEnd, c.want[1]);
        EXPECT_EQ(range[0], c.want[0]) << "as the plug-in reads it back";
        EXPECT_EQ(range[1], c.want[1]);
    }
}

TEST(CommonPlugin, EditMenuChangesTheProjectInOneUndoStep) {
    Services s;
    ASSERT_EQ(s.common->plugins().size(), 1u) << s.modal.boxes();
    auto object = s.place(0, 0, 9);
    // Counted after the object is placed, so the one step expected below is the plug-in's edit
    // alone.
    const size_t before = s.steps();
    s.common->editMenuCallback(s.menuIndex(s.common->editMenus(), L"テスト編集"));
    const GENERAL_SEEN& seen = s.seen();
    EXPECT_EQ(seen.edit_calls, 1);
    EXPECT_EQ(seen.width, s.scene().width);
    EXPECT_EQ(seen.height, s.scene().height);
    EXPECT_EQ(seen.info8[0], s.scene().width);
    EXPECT_EQ(seen.info8[1], s.scene().height);
    EXPECT_EQ(seen.info8[2], 0) << "only the first 8 bytes are written";
    EXPECT_TRUE(seen.missing_object);
    EXPECT_EQ(seen.invalid_layer, -1);
    EXPECT_EQ(seen.invalid_start, -1);
    EXPECT_STREQ(seen.item_before, "abc");
    EXPECT_STREQ(seen.item_after, "書いた");
    EXPECT_EQ(seen.count, 1);
    EXPECT_TRUE(seen.moved);
    EXPECT_EQ(object->layer, 2);
    EXPECT_EQ(object->start, 100);
    // The move keeps the length: the object ran from 0 to 9, so with its start at 100 it ends at
    // 109.
    EXPECT_EQ(object->end, 109);
    EXPECT_EQ(object->name, L"名前");
    // The text, the move and the name were all changed inside one edit section, which makes them a
    // single step, so the one undo below must take all of them back.
    EXPECT_EQ(s.steps(), before + 1);

    s.undo->undo();
    // The pointer taken before the edit is still the one checked, so undo has to restore this very
    // object and not put a new one in its place.
    EXPECT_EQ(object->layer, 0);
    EXPECT_EQ(object->start, 0);
    EXPECT_EQ(object->name, L"");
    EXPECT_EQ(object->findItem(L"テスト入力", L"テキスト", 0)->toString(), "abc");
}

TEST(CommonPlugin, EditsFromItsOwnThreadThroughTheMainWindow) {
    Services s;
    ASSERT_EQ(s.common->plugins().size(), 1u) << s.modal.boxes();
    auto object = s.place(0, 0, 9);
    const size_t before = s.steps();
    HANDLE thread = s.proc<HANDLE (*)()>("GeneralStartThread")();
    ASSERT_NE(thread, nullptr);
    // The thread's edit is carried out by this thread through the command window, so this wait
    // must serve messages; otherwise both threads would wait for each other until the timeout.
    ASSERT_TRUE(waitPumping(thread));
    CloseHandle(thread);
    EXPECT_EQ(s.seen().thread_result, 1);
    EXPECT_EQ(s.seen().thread_calls, 1);
    EXPECT_EQ(object->layer, 3);
    EXPECT_EQ(object->start, 50);
    EXPECT_EQ(s.scene().cursorLayer, 3);
    EXPECT_EQ(s.steps(), before + 1);

    // A call made while an edit call runs is refused rather than nested.
    EXPECT_FALSE(Plugin::CommonEditSection::running());
    // Starts as true, so the check fails as well if the callback is not run at all. The outer call
    // still returns true: refusing the inner one does not spoil it.
    bool nested = true;
    EXPECT_TRUE(Plugin::CommonEditSection::run([&](EDIT_SECTION*) { nested = s.proc<bool (*)()>("GeneralEditHere")(); }));
    EXPECT_FALSE(nested);
    // A thread that holds the model lock would wait for an edit that waits for it: refused.
    bool locked = true;
    // The main thread sits in join() without serving messages, so an edit call that tried to wait
    // for it would hang the test. The join returns only because the call is refused at once.
    std::thread reader([&] {
        // The read lock is held until the end of the lambda, so it covers the whole edit call.
        Edit::ReadSection read(*s.edit);
        locked = s.proc<bool (*)()>("GeneralEditHere")();
    });
    reader.join();
    EXPECT_FALSE(locked);
    // Still the single call made by the plug-in's thread: neither refused call reached the
    // plug-in's callback.
    EXPECT_EQ(s.seen().thread_calls, 1);
}

// The param form of the edit call reaches every tool of the section: a sound file's length from
// its samples, objects made from a file and from an effect name, focus, the selection, names,
// deletion and the plug-in's project data cleared, all in one undo step. The sound (made by sox)
// is mono 16-bit, 12000 samples at 8000 Hz: 1.5 seconds.
TEST(CommonPlugin, ParamEditCallReachesTheSectionTools) {
    Services s;
    ASSERT_EQ(s.common->plugins().size(), 1u) << s.modal.boxes();
    auto object = s.place(0, 0, 9);
    object->name = L"選んだ";
    s.scene().selectObject(object);
    wchar_t sound[MAX_PATH];
    // The path is relative to the working directory, so the test has to run where data\host is
    // found. The attribute check below stops the test early if the file is not there, before any
    // media check can fail for that reason.
    GetFullPathNameW(L"data\\host\\tools.wav", MAX_PATH, sound, nullptr);
    ASSERT_NE(GetFileAttributesW(sound), INVALID_FILE_ATTRIBUTES);
    const size_t before = s.steps();
    ASSERT_TRUE(s.proc<bool (*)(const wchar_t*)>("GeneralToolsHere")(sound));
    const GENERAL_SEEN& seen = s.seen();
    EXPECT_TRUE(seen.tools_param);
    EXPECT_TRUE(seen.media_ok);
    EXPECT_EQ(seen.media_video, 0);
    EXPECT_EQ(seen.media_audio, 1);
    EXPECT_EQ(seen.media_width, 0);
    EXPECT_DOUBLE_EQ(seen.media_time, 1.5);
    EXPECT_EQ(seen.media_layer, 4);
    EXPECT_EQ(seen.media_start, 0);
    EXPECT_EQ(seen.media_end, 29);
    EXPECT_EQ(seen.shape_layer, 5);
    EXPECT_EQ(seen.shape_start, 10);
    EXPECT_EQ(seen.shape_end, 29);
    EXPECT_FALSE(seen.unknown_created);
    EXPECT_TRUE(seen.focus_same);
    EXPECT_EQ(seen.selected_num, 1);
    EXPECT_TRUE(seen.selected_first);
    EXPECT_FALSE(seen.selected_past);
    EXPECT_STREQ(seen.shape_name, "選んだ");
    EXPECT_TRUE(seen.deleted);
    EXPECT_TRUE(seen.params_cleared);
    // The layer lists are brought up to date before they are read: layer 4, where the sound was
    // placed, must be empty after the deletion, and layer 5 must still hold the object made from
    // the effect name, which also has the focus.
    s.scene().refreshObjectList();
    EXPECT_TRUE(s.scene().getLayerObjectList(4).objects.empty());
    ASSERT_EQ(s.scene().getLayerObjectList(5).objects.size(), 1u);
    EXPECT_EQ(s.scene().focus, s.scene().getLayerObjectList(5).objects[0]);
    EXPECT_EQ(s.steps(), before + 1);
    s.undo->undo();
    s.scene().refreshObjectList();
    EXPECT_TRUE(s.scene().getLayerObjectList(5).objects.empty());
}

// More of the section's tools in one call: which files the program takes as media (by opening
// them, or by their extension only), where the project lives, objects of the default length
// (80 pixels at the zoom: 81 frames at 10000, cut before the next object, moved behind the one
// they would start in), the item of the second of two effects of one name, and a button item,
// which is never set.
TEST(CommonPlugin, SectionToolsTakeMediaFilesDefaultSpansAndCountedEffects) {
    Services s;
    ASSERT_EQ(s.common->plugins().size(), 1u) << s.modal.boxes();
    auto object = s.place(0, 0, 9);
    // Inserted behind the object's first effect: two filters of the same name, which the item
    // calls tell apart by a number counted from 0, and then the plug-in's button effect.
    object->effects.insert(object->effects.begin() + 1,
                           {makeEffect(kTestFilter, Effect::kKindFilter, Effect::kMediaVideo),
                            makeEffect(kTestFilter, Effect::kKindFilter, Effect::kMediaVideo),
                            s.registry->findEffect(L"ボタン(汎用テスト)").templateEffect->create()});
    // An obstacle for the default length. On this layer an object starting at 100 has room only up
    // to frame 129, and the first free frame behind the obstacle is 141.
    s.place(8, 130, 140);
    // The default length depends on the zoom, so it is fixed before the plug-in creates anything.
    s.scene().zoom.set(10000);
    wchar_t sound[MAX_PATH];
    GetFullPathNameW(L"data\\host\\tools.wav", MAX_PATH, sound, nullptr);
    const std::wstring missing = System::FileName::expanded(L"%AppData%\\no such sound.wav");
    const std::wstring unknown = System::FileName::expanded(L"%AppData%\\tools.xyz");
    // Three kinds of file: one that exists and opens, one with a media extension that does not
    // exist, and one whose extension is not a media one. The array holds bare pointers, so the
    // strings above must stay alive until the call has returned.
    const wchar_t* files[] = {sound, missing.c_str(), unknown.c_str()};
    const std::wstring saved = System::FileName::expanded(L"%AppData%\\section_tools.kvp2");
    s.edit->project.path = saved;  // as "プロジェクトを別名で保存" leaves it
    const size_t before = s.steps();
    ASSERT_TRUE(s.proc<bool (*)(const wchar_t* const*)>("GeneralMoreToolsHere")(files));
    const GENERAL_SEEN& seen = s.seen();
    // The missing sound tells the two ways of asking apart: it passes by its extension (1) and
    // fails when it has to be opened (0).
    struct Support {
        const wchar_t* file;
        int byExtension, strict;
    } support[] = {{sound, 1, 1}, {missing.c_str(), 1, 0}, {unknown.c_str(), 0, 0}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(seen.support[i][0], support[i].byExtension) << System::toUtf8(support[i].file);
        EXPECT_EQ(seen.support[i][1], support[i].strict) << System::toUtf8(support[i].file);
    }
    EXPECT_EQ(std::wstring(seen.project_path), saved);
    // With 81 frames and inclusive ends, a start at 100 gives 100 to 180. In front of the object
    // at 130 the end is cut to 129. A start that falls inside that object moves to 141 and ends at
    // 141 + 80 = 221.
    const int spans[3][2] = {{100, 180}, {100, 129}, {141, 221}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(seen.spans[i][0], spans[i][0]) << i;
        EXPECT_EQ(seen.spans[i][1], spans[i][1]) << i;
    }
    EXPECT_TRUE(seen.second_set);
    EXPECT_FALSE(seen.third_set) << "no third effect of the name";
    EXPECT_FALSE(seen.button_set);
    // The first filter keeps its old text, which shows that the number picked the second filter
    // and not simply the first one with that name.
    EXPECT_STREQ(seen.first_value, "abc");
    EXPECT_STREQ(seen.second_value, "二番目");
    EXPECT_EQ(object->findItem(kTestFilter, L"テキスト", 1)->toString(), "二番目");
    EXPECT_EQ(s.steps(), before + 1);
    s.undo->undo();
    EXPECT_EQ(object->findItem(kTestFilter, L"テキスト", 1)->toString(), "abc");
    // The one undo also takes away what the call created, as seen on layer 7, and not only the
    // item text.
    EXPECT_EQ(s.scene().getLayerObjectList(7).objects.size(), 0u);
}

// A new project has no path yet; a plug-in's restart request saves the project as the restart
// file and ends the message loop, as the program does before it starts again.
TEST(CommonPlugin, RestartRequestSavesTheRestartProject) {
    Services s;
    ASSERT_EQ(s.common->plugins().size(), 1u) << s.modal.boxes();
    // The function takes three file names; this test wants only the project path it records, so
    // the names are left empty.
    const wchar_t* none[] = {L"", L"", L""};
    ASSERT_TRUE(s.proc<bool (*)(const wchar_t* const*)>("GeneralMoreToolsHere")(none));
    EXPECT_EQ(std::wstring(s.seen().project_path), L"") << "not saved yet";
    s.place(0, 0, 9)->name = L"再起動前";
    const std::wstring restart = System::FileName::expanded(Edit::EditService::kRestartFile);
    // Any restart file from an earlier run is removed, so the text read below can only come from
    // this request.
    DeleteFileW(restart.c_str());
    s.proc<void (*)()>("GeneralRestart")();
    MSG quit{};
    bool quitPosted = false;
    // Waits up to 200 times 10 ms, about two seconds, for the quit message. PeekMessageW hands
    // WM_QUIT over like any other message and removes it, so it is not left in the queue to end a
    // later test's message loop.
    for (int i = 0; i < 200 && !quitPosted; ++i) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) quitPosted = true, quit = msg;
            DispatchMessageW(&msg);
        }
        if (!quitPosted) Sleep(10);
    }
    EXPECT_TRUE(quitPosted);
    EXPECT_EQ(quit.wParam, 0u);
    EXPECT_TRUE(Edit::restarting);
    // This flag is global to the process, so it is put back before other tests run.
    Edit::restarting = false;
    const std::string text = PluginHostTest::readBytes(restart);
    DeleteFileW(restart.c_str());
    EXPECT_NE(text.find("再起動前"), std::string::npos) << text;
}

TEST(CommonPlugin, EditsAreRefusedWhileAnExportRuns) {
    Services s;
    ASSERT_EQ(s.common->plugins().size(), 1u) << s.modal.boxes();
    auto object = s.place(0, 0, 9);
    // The plug-in's writer pulls no frames: nothing needs rendering.
    struct NoFrames : Plugin::ExportRenderer {
        // The requests never call their completion callbacks and the waits return at once. That
        // works only with a writer that asks for no frames, as the plug-in's does.
        void requestVideo(int, VideoDone) override {}
        void waitVideo() override {}
        void requestAudio(int, AudioDone) override {}
        void waitAudio() override {}
    };
    s.outputs->setRenderer(std::make_shared<NoFrames>());
    // Both are manual-reset events: once set they stay set, so it does not matter which side
    // reaches its wait first. The plug-in's writer signals the first when it is running, and the
    // test sets the second to let it finish.
    HANDLE started = CreateEventW(nullptr, TRUE, FALSE, nullptr), release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    s.proc<void (*)(HANDLE, HANDLE)>("GeneralHoldExport")(started, release);
    const auto& writers = s.outputs->writers();
    // The writer is found by name, because its position depends on what else is registered; the
    // position is then the index the export call takes.
    const auto writer = std::find_if(writers.begin(), writers.end(), [](const auto& w) { return w->name == L"汎用出力(テスト)"; });
    ASSERT_NE(writer, writers.end());
    const size_t before = s.steps();
    ASSERT_TRUE(s.outputs->outputFileTo(int(writer - writers.begin()), System::FileName::expanded(L"%AppData%\\held.gout")));
    // outputFileTo returns while the export is still going, so the test waits until the writer
    // itself reports that it has started. Only then do the refusals below really happen during an
    // export.
    ASSERT_TRUE(waitPumping(started)) << s.modal.boxes();
    ASSERT_TRUE(s.outputs->isExporting());
    EXPECT_EQ(s.seen().export_edit, 0) << "from the export worker";
    EXPECT_FALSE(s.proc<bool (*)()>("GeneralEditHere")()) << "from the user-interface thread";
    s.common->editMenuCallback(s.menuIndex(s.common->editMenus(), L"テスト編集"));
    HANDLE thread = s.proc<HANDLE (*)()>("GeneralStartThread")();
    ASSERT_TRUE(waitPumping(thread));
    CloseHandle(thread);
    EXPECT_EQ(s.seen().thread_result, 0) << "from a thread of its own";
    EXPECT_EQ(s.seen().thread_calls, 0);
    EXPECT_EQ(s.seen().edit_calls, 0) << "the menu command";
    EXPECT_EQ(object->layer, 0);
    // Neither the object nor the undo history has changed, so a refused edit does not leave an
    // empty step behind.
    EXPECT_EQ(s.steps(), before);

    SetEvent(release);
    // Gives the export up to 1000 times 10 ms, about ten seconds, to finish, and serves window
    // messages in the meantime.
    for (int i = 0; i < 1000 && s.outputs->isExporting(); ++i) {
        TestSupport::pump();
        Sleep(10);
    }
    EXPECT_FALSE(s.outputs->isExporting());
    // The plug-in is made to drop the two events before they are closed, so a later export cannot
    // use handles that are no longer valid.
    s.proc<void (*)(HANDLE, HANDLE)>("GeneralHoldExport")(nullptr, nullptr);
    CloseHandle(started);
    CloseHandle(release);
    DeleteFileW(System::FileName::expanded(L"%AppData%\\held.gout").c_str());
    // Once the export has ended the same call edits.
    EXPECT_TRUE(s.proc<bool (*)()>("GeneralEditHere")());
    EXPECT_EQ(object->layer, 3);
    EXPECT_EQ(s.steps(), before + 1);
}

TEST(CommonPlugin, ObjectAliasesRoundTripThroughTheEditSection) {
    Services s;
    ASSERT_EQ(s.common->plugins().size(), 1u) << s.modal.boxes();
    // An alias names its effects, and creating an object from it looks those names up in the
    // registry. The test effects therefore have to be registered, or the copy would be refused
    // like the unknown effect below.
    ASSERT_TRUE(s.registry->registerEffect<TestEffect>(kTestInput, Effect::kKindInput, Effect::kMediaVideo));
    ASSERT_TRUE(s.registry->registerEffect<TestEffect>(kTestOutput, Effect::kKindOutput, Effect::kMediaVideo));
    auto object = s.place(0, 0, 9);
    // Set before the steps are counted, so that the text is part of the original and the only step
    // counted is the plug-in's.
    object->findItem(kTestInput, L"テキスト", 0)->fromString("写す");
    const size_t before = s.steps();
    ASSERT_TRUE(s.proc<bool (*)()>("GeneralAliasHere")());
    const std::string alias = s.seen().alias;
    // rfind with position 0 can match only at the very start, so this checks that the alias begins
    // with the object header.
    EXPECT_EQ(alias.rfind("[Object]\r\n", 0), 0u) << alias;
    EXPECT_NE(alias.find("写す"), std::string::npos) << alias;
    EXPECT_EQ(s.seen().alias_layer, 5);
    EXPECT_EQ(s.seen().alias_start, 20);
    // The copy keeps the ten frames of the original: 0 to 9 becomes 20 to 29.
    EXPECT_EQ(s.seen().alias_end, 29);
    EXPECT_FALSE(s.seen().garbage_created) << "an effect the registry does not know";
    EXPECT_FALSE(s.seen().overlap_created) << "an alias placed over the copy";
    const auto& copies = s.scene().getLayerObjectList(5).objects;
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0]->findItem(kTestInput, L"テキスト", 0)->toString(), "写す");
    EXPECT_EQ(s.steps(), before + 1);
    EXPECT_EQ(GetFileAttributesW(System::FileName::expanded(L"%AppData%\\alias.tmp").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(CommonPlugin, ClearCacheAndSceneChangeHandlersRunAsEditCallbacks) {
    Services s;
    ASSERT_EQ(s.common->plugins().size(), 1u) << s.modal.boxes();
    // The count is read straight after the call with no messages served in between, so the handler
    // must run before clearCache returns; the scene-change notice below is held to the same.
    Edit::EditCommand::clearCache();
    EXPECT_EQ(s.seen().clear_calls, 1);
    s.events->sceneChanged.notify(0);
    EXPECT_EQ(s.seen().scene_calls, 1);
}

TEST(CommonPlugin, ButtonItemRunsItsCallbackInAnEditSection) {
    Services s;
    ASSERT_EQ(s.common->plugins().size(), 1u) << s.modal.boxes();
    // A fresh effect made from the template and placed in no object. Running the item's action
    // directly stands for pressing the button.
    auto effect = s.registry->findEffect(L"ボタン(汎用テスト)").templateEffect->create();
    auto* button = effect->findItem(L"押す");
    ASSERT_NE(button, nullptr);
    button->to<Effect::EffectItemButton>().action();
    EXPECT_EQ(s.seen().button_calls, 1);
    // The callback can report the scene's width only if it was given a working edit section.
    EXPECT_EQ(s.seen().button_width, s.scene().width);
}

// An edit call from a plug-in's own thread that faults ends that call alone: the thread is
// answered false, the section is closed, and the fault is shown in the exception box, naming the
// plug-in, once the main window's queue runs.
TEST(CommonPlugin, AFaultInAThreadsEditCallIsShownAndTheProgramGoesOn) {
    Services s;
    ASSERT_EQ(s.common->plugins().size(), 1u) << s.modal.boxes();
    HANDLE thread = s.proc<HANDLE (*)()>("GeneralStartFaultingThread")();
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(waitPumping(thread));
    CloseHandle(thread);
    // The thread can end before the exception box has been shown, since that waits for the main
    // window's queue. This last pump serves the queue before the boxes are read.
    TestSupport::pump();
    EXPECT_EQ(s.seen().thread_result, 0);
    EXPECT_FALSE(Plugin::CommonEditSection::running());
    const std::string boxes = s.modal.boxes();
    EXPECT_NE(boxes.find(Dialog::kExceptionCaption), std::string::npos) << boxes;
    EXPECT_NE(boxes.find("general.kvx2"), std::string::npos) << boxes;
}

TEST(CommonPlugin, FaultInAnEditCallbackIsReportedAndTheModuleIsCalledNoMore) {
    Services s;
    ASSERT_EQ(s.common->plugins().size(), 1u) << s.modal.boxes();
    const int fault = s.menuIndex(s.common->editMenus(), L"テスト落ちる");
    try {
        s.common->editMenuCallback(fault);
        // Records a failure without throwing, so a call that returns normally is caught here and
        // the message checks are skipped.
        ADD_FAILURE() << "no exception";
    } catch (const std::exception& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("callback"), std::string::npos) << text;
        EXPECT_NE(text.find("Plugin::CommonPluginService::callEditSection"), std::string::npos) << text;
        EXPECT_NE(text.find("general.kvx2"), std::string::npos) << text;
    }
    EXPECT_FALSE(Plugin::CommonEditSection::running()) << "the section closed";
    // This menu entry works in the other tests. It must now throw because of the earlier fault,
    // and the count below, still zero, shows that the plug-in's code was not entered.
    EXPECT_THROW(s.common->editMenuCallback(s.menuIndex(s.common->editMenus(), L"テスト編集")), std::exception);
    EXPECT_EQ(s.seen().edit_calls, 0);
}

TEST(CommonPlugin, ProjectDataIsKeptInTheProjectFile) {
    Services s;
    ASSERT_EQ(s.common->plugins().size(), 1u) << s.modal.boxes();
    const std::wstring file = System::FileName::expanded(L"%AppData%\\common_plugin.kvp2");
    ASSERT_TRUE(s.edit->saveProject(file, true));
    const std::string text = PluginHostTest::readBytes(file);
    EXPECT_NE(text.find("general"), std::string::npos) << text;
    // The plug-in's binary data is kept as hexadecimal text: the bytes 10, 11, 12 and 13 become
    // 0a0b0c0d. The first and last of them are checked again after loading.
    EXPECT_NE(text.find("0a0b0c0d"), std::string::npos) << text;
    // The data in memory is emptied first, so whatever the plug-in reads back after loading must
    // have come from the file.
    s.edit->project.pluginData.clear();
    ASSERT_TRUE(s.edit->loadProject(file, false, true, false));
    DeleteFileW(file.c_str());
    EXPECT_STREQ(s.seen().loaded, "値");
    EXPECT_TRUE(s.seen().binary_ok);
    EXPECT_EQ(s.seen().binary[0], 10);
    EXPECT_EQ(s.seen().binary[3], 13);
    EXPECT_FALSE(s.seen().binary_short) << "a stored text of another length";

    // Sizes outside 0..4096 are refused before anything is read.
    std::vector<unsigned char> big(4097);
    PROJECT_FILE* project = Plugin::CommonEditSection::projectFile();
    // 4097 is the smallest size above the limit, and the buffer really has that many bytes, so the
    // refusal is due to the size alone.
    project->set_param_binary("big", big.data(), 4097);
    EXPECT_NE(pendingError().find("invalid binary size"), std::string::npos);
    project->set_param_binary("neg", big.data(), -1);
    EXPECT_NE(pendingError().find("invalid binary size"), std::string::npos);
    // Reading with a negative size is answered with false.
    EXPECT_FALSE(project->get_param_binary("bin", big.data(), -4));
}

}  // namespace
