/*
 * Checks how projects and scenes go to INI text and back, and where an object alias lands on a
 * layer. Tests build a model or write raw file bytes, run a save or load, then compare the text,
 * the loaded model, the log or the message boxes shown. The files lie in the application data
 * folder, and tests delete what they wrote at their end. After objects are created, the scene's
 * object list is refreshed before the project is saved or its lists are read. Tests that look for
 * load reports also hold the event and window services and run the message loop before reading the
 * recorded boxes.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "ProjectFixtures.h"
#include "common/ComEnvironment.h"
#include "core/EventService.h"
#include "core/LogCapture.h"
#include "core/ModalRecord.h"
#include "core/TestFiles.h"
#include "core/Text.h"
#include "project/Group.h"
#include "project/LoadReport.h"
#include "project/Project.h"
#include "project/Scene.h"
#include "window/WindowService.h"

using namespace Edit;

namespace {

// The full text expected for a project that holds nothing but an untouched scene 0. It is compared
// byte by byte, so key order, the CRLF line ends, the six decimals and the empty file= line are
// all fixed by it; a new scene setting that is written by default has to be added here.
const char kDefaultProject[] =
    "[project]\r\nversion=2003200\r\nfile=\r\ndisplay.scene=0\r\npreview.scene=0\r\n"
    "[scene.0]\r\nscene=0\r\nname=Root\r\nvideo.width=1920\r\nvideo.height=1080\r\nvideo.rate=30\r\n"
    "video.scale=1\r\naudio.rate=44100\r\ncursor.frame=0\r\ncursor.layer=0\r\npreview.frame=0\r\n"
    "display.frame=0\r\ndisplay.layer=0\r\ndisplay.zoom=10000\r\ndisplay.order=0\r\ndisplay.camera=\r\n"
    "display.grid.x=16,-16\r\ndisplay.grid.y=16,-16\r\ndisplay.grid.width=200\r\ndisplay.grid.height=200\r\n"
    "display.grid.step=200.000000\r\ndisplay.grid.range=10000.000000\r\ndisplay.tempo.bpm=120.000000\r\n"
    "display.tempo.beat=4\r\ndisplay.tempo.offset=0.000000\r\n";

// Tests use different names in this one folder, so a file left by one that stopped early is not
// picked up by another.
std::wstring dataPath(const wchar_t* name) { return System::FileName::expanded(std::wstring(L"%AppData%\\") + name); }

// Two scenes with layers, groups across scenes, sections, a focus object, every item kind and plug-in data.
void buildProject(Project& project) {
    // Ids 0 and 2 leave a gap on purpose of the checks: a scene must be found again by its id, not
    // by its position among the scenes.
    auto& root = *project.getOrCreateScene(0);
    auto& second = *project.getOrCreateScene(2);
    second.name = L"二番目";
    second.background = {1.0f, 0.5f, 0.0f, 1.0f};
    second.outputAudio = 0;
    second.outputWidth = 640;
    // Only the first component is set. The reload test expects the others at 0, -1024 and 1, which
    // shows that untouched components survive as well.
    second.cameraView.eye[0] = 12.5f;
    second.cameraView.target = {-3.25f, 40.0f, 2048.0f, 1.0f};
    second.gridX = {8};
    root.layerAt(1).layer->name = L"背景";
    root.layerAt(1).layer->lock = 1;
    root.layerAt(1).layer->volume = 50.0f;
    // The root's objects lie on layers 0 and 1, so layer 5 is past the last used one and its name
    // must not reach the file. Putting an object on layer 5 or above would break that check.
    root.layerAt(5).layer->name = L"使われない";

    auto group = std::make_shared<Group>(), other = std::make_shared<Group>();
    // The numbers are layer, first frame and last frame, with the last frame included: the audio
    // object made below with 0, 5, 50 is saved as layer=0 and frame=5,50.
    auto a = root.createObject(L"図形", 0, 0, 99);
    a->addEffectByName(kAllItems);
    a->insertSectionPoint(40, nullptr);
    // The shape object already has two effects of its own, so the added one has index 2. The cast
    // is unchecked: if the shape gained or lost a standard effect, this index and the same one in
    // the tests would have to change.
    auto& all = static_cast<AllItemsEffect&>(*a->effects[2]);
    all.x.values = {100, -250, 1234};
    all.check.value = true;
    all.text.text = L"一行目\n二行目";
    all.string.text = L"文字";
    all.file.path = L"C:\\media\\clip.png";
    all.integer.value = 42;
    all.range.value = 3;
    all.disable = 1;
    a->name = L"オブジェクト";
    a->clipping = 1;
    a->camera = 0;
    // The objects a and b share one group, while c gets another in the second scene. Loading has
    // to restore both the sharing and the separation.
    Group::setGroup(*a, group);
    auto b = root.createObject(L"テキスト", 1, 10, 20);
    b->groupControl = 0;
    Group::setGroup(*b, group);
    root.focus = b;
    auto c = second.createObject(L"音声ファイル", 0, 5, 50);
    Group::setGroup(*c, other);
    root.refreshObjectList();
    second.refreshObjectList();
    project.pluginData["plugin"]["key"] = "値";
    project.previewSceneId = 2;
}

}  // namespace

TEST(ProjectFile, DefaultProjectIsWrittenExactly) {
    Project project;
    project.getOrCreateScene(0);
    const std::wstring path = dataPath(L"default.kvp2");
    project.saveProjectFile(path);
    EXPECT_EQ(readBytes(path), kDefaultProject);
    DeleteFileW(path.c_str());
}

TEST(ProjectFile, SavedAndReloadedProjectIsEqual) {
    Project project;
    buildProject(project);
    const std::wstring path = dataPath(L"roundtrip.kvp2"), again = dataPath(L"roundtrip2.kvp2");
    project.saveProjectFile(path);
    // Kept in memory as the reference for the second save.
    const std::string written = readBytes(path);
    EXPECT_EQ(written.find("使われない"), std::string::npos);  // layers after the last used one are not written
    // The number in a layer section's name is a running count, not the layer: the first section
    // written is [layer.0], yet it describes layer 1.
    EXPECT_NE(written.find("[layer.0]\r\nlayer=1\r\nname=背景\r\nlock=1\r\nvolume=50.000000\r\n"), std::string::npos);
    // Object numbers run on through the scenes: a and b take 0 and 1 in scene 0, so c is [2] and
    // names its scene in a line of its own.
    EXPECT_NE(written.find("[2]\r\nlayer=0\r\nscene=2\r\nframe=5,50\r\ngroup=2\r\n"), std::string::npos);
    // The colour 1.0, 0.5, 0.0 becomes ff, 80, 00, since 0.5 of 255 is 127.5 and rounds up to 128.
    // Alpha is not part of the text; the check after loading expects it to be 1 again.
    EXPECT_NE(written.find("video.background=ff8000\r\n"), std::string::npos);

    Project loaded;
    loaded.loadProjectFile(path);
    loaded.saveProjectFile(again);
    // Equal text proves that loading lost nothing that saving writes. A value that saving itself
    // leaves out would be missing from both files, which is why single values of the loaded model
    // are checked below.
    EXPECT_EQ(readBytes(again), written);

    auto& root = *loaded.findScene(0);
    auto& second = *loaded.findScene(2);
    EXPECT_EQ(System::toUtf8(second.name), "二番目");
    EXPECT_EQ(second.background.a, 1.0f);
    EXPECT_EQ(second.cameraView.eye, (Effect::Vector4{12.5f, 0.0f, -1024.0f, 1.0f}));
    EXPECT_EQ(second.cameraView.target, (Effect::Vector4{-3.25f, 40.0f, 2048.0f, 1.0f}));
    const auto& a = root.getLayerObjectList(0).objects.at(0);
    const auto& b = root.getLayerObjectList(1).objects.at(0);
    const auto& c = second.getLayerObjectList(0).objects.at(0);
    // Only the inner section points are held here; the first and last frames, 0 and 99, are not
    // among them.
    EXPECT_EQ(a->sections, (std::vector<int32_t>{40}));
    // This compares the groups themselves, not their contents: both objects must point to the same
    // one again.
    EXPECT_EQ(a->group, b->group);
    EXPECT_TRUE(c->group && c->group != a->group);
    EXPECT_EQ(root.focus, b);
    auto& all = static_cast<AllItemsEffect&>(*a->effects.at(2));
    EXPECT_EQ(all.x.values, (std::vector<int32_t>{100, -250, 1234}));
    EXPECT_EQ(System::toUtf8(all.text.text), "一行目\n二行目");
    EXPECT_EQ(System::toUtf8(all.file.path), "C:\\media\\clip.png");
    EXPECT_EQ(all.range.value, 3);
    EXPECT_EQ(all.disable, 1);
    EXPECT_EQ(loaded.pluginData["plugin"]["key"], "値");
    EXPECT_EQ(loaded.previewSceneId, 2);
    DeleteFileW(path.c_str());
    DeleteFileW(again.c_str());
}

TEST(ProjectFile, BrokenObjectsAreDroppedAndTheRestLoads) {
    LogCapture log;
    const std::wstring path = dataPath(L"broken.kvp2");
    // Object 0 is sound, 1 ends before it starts, 2 names an unknown effect and 3 is sound again,
    // so a dropped object must not stop those after it. Number 4 is absent, which ends the reading
    // before 5. The plug-in section holds a lone key and must add no data.
    writeBytes(path,
               "[project]\r\nfile=C:\\p.kvp2\r\n"
               "[layer.0]\r\nscene=4\r\nlayer=2\r\nhide=1\r\n"
               "[0]\r\nlayer=0\r\nframe=0,9\r\n[0.0]\r\neffect.name=図形\r\n"
               "[1]\r\nlayer=0\r\nframe=10,5\r\n[1.0]\r\neffect.name=図形\r\n"
               "[2]\r\nlayer=1\r\nframe=0,9\r\n[2.0]\r\neffect.name=無い効果\r\n"
               "[3]\r\nlayer=2\r\nframe=0,9\r\n[3.0]\r\neffect.name=図形\r\n"
               "[5]\r\nlayer=3\r\nframe=0,9\r\n[5.0]\r\neffect.name=図形\r\n"
               "[plugin.0]\r\nkey=skipped\r\n");
    Project project;
    project.loadProjectFile(path);
    // The file has no scene section at all. Objects that name no scene go to scene 0, which
    // therefore exists after loading.
    auto& root = *project.findScene(0);
    EXPECT_EQ(root.getLayerObjectList(0).objects.size(), 1u);
    EXPECT_TRUE(root.getLayerObjectList(1).objects.empty());
    EXPECT_EQ(root.getLayerObjectList(2).objects.size(), 1u);
    EXPECT_TRUE(root.getLayerObjectList(3).objects.empty());  // numbering stops at the gap
    auto scene4 = project.findScene(4);
    ASSERT_TRUE(scene4);  // made by its layer section alone, with new-scene settings
    EXPECT_TRUE(scene4->getLayerObjectList(2).layer->hide);
    // The path is taken from the file= line, not from the place the file was read from.
    EXPECT_EQ(System::toUtf8(project.path), "C:\\p.kvp2");
    EXPECT_TRUE(project.pluginData.empty());
    DeleteFileW(path.c_str());
}

TEST(ProjectFile, SceneFilesAndTheirErrors) {
    Project project;
    buildProject(project);
    const std::wstring path = dataPath(L"one.scene");
    project.saveSceneFile(path, *project.findScene(2));
    EXPECT_TRUE(startsWith(readBytes(path), "[scene]\r\nversion=2003200\r\nfile="));
    // The target has another id than the saved scene, so the test can tell whether loading takes
    // over the id along with the contents.
    auto& target = *project.getOrCreateScene(7);
    project.loadSceneFile(path, target);
    EXPECT_EQ(target.id, 7);  // keeps its own id
    EXPECT_EQ(System::toUtf8(target.name), "二番目");
    EXPECT_EQ(target.getLayerObjectList(0).objects.size(), 1u);
    writeBytes(path, "[project]\r\n");
    // Error texts are compared by their beginning only, which leaves room for details after it.
    EXPECT_TRUE(startsWith(errorOf([&] { project.loadSceneFile(path, target); }), "scene section not found."));
    DeleteFileW(path.c_str());
}

TEST(ProjectFile, AFailedSaveKeepsThePreviousFile) {
    Project project;
    project.getOrCreateScene(0);
    const std::wstring path = dataPath(L"kept.kvp2");
    writeBytes(path, "previous");
    // Another program holds the file open: it cannot be replaced.
    HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // The open handle shares reading but neither writing nor deleting, so the save cannot put a
    // new file in its place. The failure must reach the caller as an error, not pass silently.
    EXPECT_FALSE(errorOf([&] { project.saveProjectFile(path); }).empty());
    // The handle must be closed before the clean-up below, because Windows refuses to delete a
    // file that is held open without delete sharing.
    CloseHandle(held);
    EXPECT_EQ(readBytes(path), "previous");
    EXPECT_FALSE(fileExists(path + L".tmp"));
    DeleteFileW(path.c_str());
}

TEST(ProjectFile, MovedProjectRebasesMissingFiles) {
    ModalRecord boxes(L"rebase_boxes.txt");
    LogCapture log;
    Project project;
    auto& root = *project.getOrCreateScene(0);
    auto object = root.createObject(L"図形", 0, 0, 9);
    for (int i = 0; i < 3; ++i) object->addEffectByName(kAllItems);
    root.refreshObjectList();
    const std::wstring existing = dataPath(L"exists.png");
    writeBytes(existing, "x");
    // The three effects added above follow the shape's own two, hence the indexes 2 to 4. One path
    // is written exactly below the old folder, one differs in case, and one names a file that
    // exists.
    auto& moved = static_cast<AllItemsEffect&>(*object->effects[2]).file;
    auto& otherCase = static_cast<AllItemsEffect&>(*object->effects[3]).file;
    auto& kept = static_cast<AllItemsEffect&>(*object->effects[4]).file;
    moved.path = L"C:\\OLD\\project\\media\\a.png";
    // Found below the old folder without regard to case, but the folder is replaced only where
    // it is written exactly as before.
    otherCase.path = L"c:\\Old\\Project\\media\\b.png";
    kept.path = existing;
    // The new project path comes first, the old one second. Their folders are what counts:
    // C:\OLD\project is exchanged for D:\New and the rest, \media\a.png, stays.
    project.updateEffectItemFilePath(L"D:\\New\\p.kvp2", L"C:\\OLD\\project\\p.kvp2");
    EXPECT_EQ(System::toUtf8(moved.path), "D:\\New\\media\\a.png");
    EXPECT_EQ(System::toUtf8(otherCase.path), "c:\\Old\\Project\\media\\b.png");
    // A file that is still found where its path says keeps that path.
    EXPECT_EQ(System::toUtf8(kept.path), System::toUtf8(existing));
    EXPECT_TRUE(log.contains("update file path [C:\\OLD\\project\\media\\a.png] -> [D:\\New\\media\\a.png]"));
    // Asked once for both.
    const std::string shown = boxes.boxes();
    const std::string question = "プロジェクトファイルのパスが変更されています。";
    // The test must stop here if the question is missing: the search below starts one past this
    // position, and npos + 1 would wrap round to 0.
    ASSERT_NE(shown.find(question), std::string::npos);
    EXPECT_EQ(shown.find(question, shown.find(question) + 1), std::string::npos);
    DeleteFileW(existing.c_str());
}

TEST(ProjectFile, OutOfRangeSceneValuesAndLayersKeepDefaultsAndAreReported) {
    System::Singleton<Event::EventService>::Holder events;
    System::Singleton<Window::WindowService>::Holder window;
    ModalRecord boxes(L"range_boxes.txt");
    const std::wstring path = dataPath(L"ranges.kvp2");
    // Scene 0 has zero or negative values, while scene 1 has a valid fractional rate, 24000/1001
    // or about 23.976 frames a second. For layers, 9999 is the last one allowed, so 10000 tests
    // the first value past it and 2000000000 a size that must not be allocated.
    writeBytes(path,
               "[project]\r\n"
               "[scene.0]\r\nscene=0\r\nvideo.width=0\r\nvideo.height=-5\r\nvideo.rate=0\r\nvideo.scale=-1\r\n"
               "audio.rate=0\r\noutput.width=-3\r\n"
               "[scene.1]\r\nscene=1\r\nvideo.width=64\r\nvideo.height=36\r\nvideo.rate=24000\r\nvideo.scale=1001\r\n"
               "[layer.0]\r\nlayer=2000000000\r\nhide=1\r\n"
               "[0]\r\nlayer=2000000000\r\nframe=0,9\r\n[0.0]\r\neffect.name=図形\r\n"
               "[1]\r\nlayer=10000\r\nframe=0,9\r\n[1.0]\r\neffect.name=図形\r\n"
               "[2]\r\nlayer=9999\r\nframe=0,9\r\n[2.0]\r\neffect.name=図形\r\n");
    Project project;
    project.loadProjectFile(path);
    const Scene& root = *project.findScene(0);
    // A fresh scene supplies the expected values, so the test need not change when a default does.
    const Scene defaults(5, 0);
    EXPECT_EQ(root.width, defaults.width);
    EXPECT_EQ(root.height, defaults.height);
    EXPECT_EQ(root.videoRate, defaults.videoRate);
    EXPECT_EQ(root.videoScale, defaults.videoScale);
    EXPECT_GT(root.audioRate, 0);
    EXPECT_EQ(root.outputWidth, 0);
    const Scene& ntsc = *project.findScene(1);
    EXPECT_EQ(ntsc.videoRate, 24000);
    EXPECT_EQ(ntsc.videoScale, 1001);
    // The model never grows to a layer beyond its largest.
    EXPECT_EQ(root.layerCount(), LayerObjectManager::kMaxLayer + 1);
    EXPECT_EQ(root.getLayerObjectList(LayerObjectManager::kMaxLayer).objects.size(), 1u);

    // Windows hands out the quit message only after the posted messages, so asking to quit first
    // still lets the waiting ones be handled and keeps the loop from waiting for more. The
    // recorded boxes are read after that.
    PostQuitMessage(0);
    window->processMessage();
    const std::string shown = boxes.boxes();
    for (const char* named : {"scene 0: video.width=0", "scene 0: video.height=-5", "scene 0: video.rate=0",
                              "scene 0: video.scale=-1", "scene 0: audio.rate=0", "[layer.0] layer=2000000000",
                              "[0] ", "[1] "})
        EXPECT_NE(shown.find(named), std::string::npos) << named << "\n" << shown;
    // Layer 9999 is within the limit, so object 2 must not be reported.
    EXPECT_EQ(shown.find("[2] "), std::string::npos) << shown;
    DeleteFileW(path.c_str());
}

// Each side within 16384, but more pixels than a frame may have: both sides take their defaults
// and the load report names the size with the limit.
TEST(ProjectFile, SceneSizesPastThePixelLimitKeepDefaultsAndAreReported) {
    System::Singleton<Event::EventService>::Holder events;
    System::Singleton<Window::WindowService>::Holder window;
    ModalRecord boxes(L"pixel_boxes.txt");
    const std::wstring path = dataPath(L"pixels.kvp2");
    // The limit of 67108864 pixels is tested from both sides: 16384 x 16384 is 268435456 and 16384
    // x 8192 is 134217728, both too many, while scene 1 with 16384 x 4096 has exactly 67108864 and
    // is kept.
    writeBytes(path,
               "[project]\r\n"
               "[scene.0]\r\nscene=0\r\nvideo.width=16384\r\nvideo.height=16384\r\nvideo.rate=30\r\nvideo.scale=1\r\n"
               "output.width=16384\r\noutput.height=8192\r\n"
               "[scene.1]\r\nscene=1\r\nvideo.width=16384\r\nvideo.height=4096\r\nvideo.rate=30\r\nvideo.scale=1\r\n");
    Project project;
    project.loadProjectFile(path);
    const Scene& huge = *project.findScene(0);
    const Scene defaults(5, 0);
    EXPECT_EQ(huge.width, defaults.width);
    EXPECT_EQ(huge.height, defaults.height);
    // For the output size the default is 0, not the default video size.
    EXPECT_EQ(huge.outputWidth, 0);
    EXPECT_EQ(huge.outputHeight, 0);
    const Scene& wide = *project.findScene(1);
    EXPECT_EQ(wide.width, 16384);
    EXPECT_EQ(wide.height, 4096);

    PostQuitMessage(0);
    window->processMessage();
    const std::string shown = boxes.boxes();
    for (const char* named : {"scene 0: video.width/video.height=16384x16384 (largest 67108864 pixels)",
                              "scene 0: output.width/output.height=16384x8192 (largest 67108864 pixels)"})
        EXPECT_NE(shown.find(named), std::string::npos) << named << "\n" << shown;
    EXPECT_EQ(shown.find("scene 1"), std::string::npos) << shown;
    DeleteFileW(path.c_str());
}

TEST(ProjectFile, TheLoadReportNamesWholeEntriesAndCountsTheRest) {
    // Entries of a deep folder: the box names the first ones whole within its 1023 characters and
    // says how many more there are; the log holds every one.
    System::Singleton<Event::EventService>::Holder events;
    System::Singleton<Window::WindowService>::Holder window;
    LogCapture log;
    // The folder has 157 characters, which makes each entry 186 long. Five take 930 characters and
    // fit in the box, while six would need 1116; a change of this length changes the expected
    // counts below.
    const std::wstring folder = L"C:\\" + std::wstring(150, L'f') + L"\\素材\\";
    struct Case {
        size_t count;
        size_t listed;
    } cases[] = {{3, 3}, {6, 5}, {30, 5}};
    for (const auto& c : cases) {
        // A new record for each case, so that the counts below refer to this case's box alone.
        ModalRecord boxes(L"report_boxes.txt");
        LoadReport::Problems problems;
        // Numbers from 100 up keep the entries equally long, and no entry is part of another, so a
        // search cannot count one twice.
        for (size_t i = 0; i < c.count; ++i)
            problems.push_back(folder + L"image" + std::to_wstring(100 + i) + L".png: file not found.");
        LoadReport::report(problems);
        PostQuitMessage(0);
        window->processMessage();
        const std::string shown = boxes.boxes();
        size_t listed = 0;
        for (const auto& problem : problems) {
            // The whole entry has to be found, so one that was cut off at the end of the box does
            // not count as listed.
            if (shown.find(System::toUtf8(problem)) != std::string::npos) ++listed;
            EXPECT_TRUE(log.contains(System::toAnsi(problem))) << System::toUtf8(problem) << " is not in the log";
        }
        EXPECT_EQ(listed, c.listed) << shown;
        const std::string tail = System::toUtf8(L"…ほか " + std::to_wstring(c.count - c.listed) + L" 件");
        // The closing line must appear exactly when entries were left out: 1 more for six entries,
        // 25 more for thirty, and none at all for three.
        EXPECT_EQ(shown.find(tail) != std::string::npos, c.count > c.listed) << shown;
        EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 1) << "one box";
    }
}

TEST(ProjectFile, UnreadableOrForeignFilesAreNoProject) {
    const std::wstring path = dataPath(L"foreign.kvp2");
    // An empty file, a text without sections and a scene file: the last is well formed, but it is
    // still not a project.
    for (const char* bytes : {"", "just text\r\n", "[scene]\r\nvideo.width=10\r\n"}) {
        writeBytes(path, bytes);
        Project project;
        EXPECT_TRUE(startsWith(errorOf([&] { project.loadProjectFile(path); }), "project section not found.")) << bytes;
    }
    DeleteFileW(path.c_str());
    // The file has just been deleted, so from here on the same path stands for one that does not
    // exist.
    Project project;
    EXPECT_TRUE(startsWith(errorOf([&] { project.loadProjectFile(path); }), "cannot open the file."));
    auto scene = project.getOrCreateScene(0);
    EXPECT_TRUE(startsWith(errorOf([&] { project.loadSceneFile(path, *scene); }), "cannot open the file."));
}

TEST(ProjectFile, DescendingInnerFramesLoadAsAscendingSections) {
    const std::wstring path = dataPath(L"descending.kvp2");
    // The list becomes 0,9998,9997,...,1,9999: the ends are in order and the 9998 inner frames run
    // backwards, so the loader has to sort them instead of relying on the order in the file.
    std::string frames = "0";
    for (int f = 9998; f >= 1; --f) frames += "," + std::to_string(f);
    writeBytes(path, "[project]\r\n[0]\r\nlayer=0\r\nframe=" + frames + ",9999\r\n[0.0]\r\neffect.name=図形\r\n");
    Project project;
    project.loadProjectFile(path);
    const auto& objects = project.findScene(0)->getLayerObjectList(0).objects;
    // Both size checks stop the test on failure, since the lines after them read the first object
    // and the ends of its section list.
    ASSERT_EQ(objects.size(), 1u);
    ASSERT_EQ(objects[0]->sections.size(), 9998u);
    EXPECT_EQ(objects[0]->sections.front(), 1);
    EXPECT_EQ(objects[0]->sections.back(), 9998);
    DeleteFileW(path.c_str());
}

TEST(ProjectFile, NamesAndPluginValuesCannotInjectLinesOrSections) {
    Project project;
    auto& root = *project.getOrCreateScene(0);
    auto a = root.createObject(L"図形", 0, 0, 9);
    // Written as it is, this name would end its own line and begin an object [1] on layer 5. The
    // other texts try the same with layer, project, object and scene sections.
    a->name = L"a\r\n[1]\r\nlayer=5\r\nframe=0,1";
    root.layerAt(0).layer->name = L"x\n[layer.9]";
    root.name = L"r\r\n[project]";
    root.refreshObjectList();
    project.pluginData["plugin"]["key"] = "v\r\n[0]\r\nlayer=3";
    project.pluginData["plugin"]["bad\r\n[scene.5]\r\nscene"] = "5";
    const std::wstring path = dataPath(L"inject.kvp2");
    project.saveProjectFile(path);

    Project loaded;
    loaded.loadProjectFile(path);
    EXPECT_EQ(loaded.scenes.size(), 1u);
    const Scene& scene = *loaded.findScene(0);
    ASSERT_EQ(scene.getLayerObjectList(0).objects.size(), 1u);
    // No object came to lie above layer 0, so neither layer=5 nor layer=3 was read as a line of an
    // object.
    EXPECT_EQ(scene.lastLayer, 0);
    // Each carriage return and each line feed becomes one space, so a CRLF leaves two. The rest of
    // the text is kept, harmless within a single line.
    EXPECT_EQ(System::toUtf8(scene.getLayerObjectList(0).objects[0]->name), "a  [1]  layer=5  frame=0,1");
    EXPECT_EQ(loaded.pluginData["plugin"]["key"], "v  [0]  layer=3");
    // A key with line breaks is left out altogether, unlike a value, which is kept with spaces in
    // their place.
    EXPECT_EQ(loaded.pluginData["plugin"].size(), 1u);
    DeleteFileW(path.c_str());
}

TEST(ProjectFile, SaveSkipsAnObjectWhoseLayerDisagreesWithItsList) {
    Project project;
    auto& root = *project.getOrCreateScene(0);
    root.createObject(L"図形", 0, 0, 9);
    auto damaged = root.createObject(L"図形", 1, 0, 9);
    root.refreshObjectList();
    // The list was refreshed before, so the object still sits in the list of layer 1 while its own
    // field says 7.
    damaged->layer = 7;  // as a crash may leave it
    const std::wstring path = dataPath(L"damaged.kvp2");
    project.saveProjectFile(path);
    // Put back once the file is written, so the mismatch lasts only for the save.
    damaged->layer = 1;
    Project loaded;
    loaded.loadProjectFile(path);
    const Scene& scene = *loaded.findScene(0);
    EXPECT_EQ(scene.getLayerObjectList(0).objects.size(), 1u);
    // The object must turn up neither on the layer of its list nor on the one it claimed.
    EXPECT_TRUE(scene.getLayerObjectList(1).objects.empty());
    EXPECT_TRUE(scene.getLayerObjectList(7).objects.empty());
    DeleteFileW(path.c_str());
}

// An object alias placed on a layer holding objects at 10-19 and 30-39: refused over an object
// without shifting; with shifting moved past the object at its start and cut before the next,
// or, with section points, moved on whole to the first gap. Never two objects on one frame.
TEST(ObjectAlias, PlacementRefusesOverlapsOrShiftsIntoFreeFrames) {
    struct Case {
        const char* frames;  // the alias's frame list; empty: none
        int32_t frame, end;  // where it is asked for (end: without a frame list)
        bool shift;
        const char* placed;  // "start-end", or the error
    } cases[] = {
        {"0,9", 0, 0, false, "0-9"},
        {"0,9", 20, 0, false, "20-29"},  // fits the gap exactly
        {"0,9", 5, 0, false, "object overlap"},
        {"0,9", 21, 0, false, "object overlap"},  // its last frame meets the next object
        {"0,9", 35, 0, false, "object overlap"},
        {"7,7", 0, 0, false, "0-1"},  // at least two frames long
        {"", 40, 45, false, "40-45"},
        {"", 12, 25, false, "object overlap"},
        {"0,9", 25, 0, true, "25-29"},  // cut before the next object
        {"0,9", 12, 0, true, "20-29"},  // past the object at its start, then cut
        {"0,9", 0, 0, true, "0-9"},
        {"5,5", 20, 0, true, "20-21"},  // at least two frames when shifted too
        {"5,5", 29, 0, true, "29-29"},  // but cut before the next object
        {"0,5,9", 25, 0, true, "40-49"},  // section points keep the length
        {"0,5,9", 20, 0, true, "20-29"},
        {"0,5,9", 12, 0, true, "20-29"},
        {"9,0", 0, 0, true, "invalid frame number list."},
    };
    // Each case starts from a new project with the same two objects, so no placement affects the
    // next case.
    for (const Case& c : cases) {
        Project project;
        Scene& scene = *project.getOrCreateScene(0);
        addObject(scene, 1, 10, 19);
        addObject(scene, 1, 30, 39);
        scene.refreshObjectList();
        std::string text = "[Object]\r\n";
        // Without a frame line the alias has no length of its own, and the end asked for is used:
        // 40 to 45 gives 40-45. With one, only its length matters, so 7,7 asked for at 0 gives
        // 0-1.
        if (*c.frames) text += std::string("frame=") + c.frames + "\r\n";
        text += "[Object.0]\r\neffect.name=" + System::toUtf8(kTestInput) + "\r\n";
        System::IniFile file;
        file.loadMemory(text);
        std::string placed;
        try {
            // For 0,9 asked for at 12 with shifting, frame 12 lies in 10-19, so the start moves to
            // 20 and the end to 29. For 0,5,9 at 25 the end would be 34, past the object at 30;
            // its section points forbid cutting, so it moves on to 40-49.
            auto object = scene.loadObjectAliasFile(file, 1, c.frame, c.end, c.shift);
            placed = std::to_string(object->start) + "-" + std::to_string(object->end);
            if (std::string(c.frames) == "0,5,9") EXPECT_EQ(object->sections, std::vector<int32_t>{5});  // from its start
        } catch (const std::exception& e) {
            // The error text takes the place of the frame range, so one column of the table serves
            // both outcomes.
            placed = e.what();
        }
        const std::string asked = std::string(c.frames) + " at " + std::to_string(c.frame) + (c.shift ? " shift" : "");
        EXPECT_NE(placed.find(c.placed), std::string::npos) << asked << ": " << placed;
        scene.refreshObjectList();
        const auto& objects = scene.getLayerObjectList(1).objects;
        // Last frames are included, so neighbours may touch, as 19 and 20 do, but not be equal.
        // This runs after refused placements too, where the layer must still be in order.
        for (size_t i = 1; i < objects.size(); ++i) EXPECT_LT(objects[i - 1]->end, objects[i]->start) << asked;
    }

    Project project;
    Scene& scene = *project.getOrCreateScene(0);
    System::IniFile file;
    // An alias with only an effect section has no object to place and must be refused, even with
    // shifting allowed and the layer empty.
    file.loadMemory("[Effect.0]\r\neffect.name=" + System::toUtf8(kTestInput) + "\r\n");
    EXPECT_TRUE(startsWith(errorOf([&] { scene.loadObjectAliasFile(file, 1, 0, 9, true); }), "no object section."));
    EXPECT_TRUE(scene.getLayerObjectList(1).objects.empty());
}
