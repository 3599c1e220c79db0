// Legacy object files imported as a new scene.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <tuple>

#include "ProjectFixtures.h"
#include "core/EventService.h"
#include "core/FileName.h"
#include "core/ModalRecord.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "project/EditService.h"
#include "project/Object.h"
#include "project/ProjectConvert.h"
#include "project/Scene.h"
#include "project/UndoService.h"
#include "window/WindowService.h"

using namespace Edit;

namespace {

// A legacy file in the system code page.
std::wstring writeTbo(const wchar_t* name, const std::wstring& text) {
    // The caller deletes the file at the returned path.
    std::wstring path = System::FileName::expanded(std::wstring(L"%AppData%\\") + name);
    // Binary mode keeps the "\r\n" of the text as it is, and truncation lets a name be used again
    // for the next case. The stream is a temporary, so the file is closed before the path is
    // returned.
    std::ofstream(path.c_str(), std::ios::binary | std::ios::trunc) << System::toAnsi(text);
    return path;
}

// Layers and frames in the file count from 1. Objects 0 and 1 touch at 30 and 31, and 1 is
// chained. Object 2 is chained with nothing before it on its layer. Objects 3 and 4 both begin
// with a filter, but only 4 has "overlay". Object 5 has layer 0, and object 6 ends before it
// starts.
const wchar_t kChained[] =
    L"[tobrin]\r\nwidth=640\r\nheight=480\r\nrate=30\r\nscale=1\r\n"
    L"[0]\r\nlayer=1\r\nstart=1\r\nend=30\r\n[0.0]\r\n_name=テスト入力\r\nX=0,100,0@直線移動\r\n[0.1]\r\n_name=テスト出力\r\n"
    L"[1]\r\nlayer=1\r\nstart=31\r\nend=60\r\nchain=1\r\n[1.0]\r\n_name=テスト入力\r\nX=100,200,0@直線移動\r\n"
    L"[2]\r\nlayer=2\r\nstart=1\r\nend=10\r\nchain=1\r\ncamera=0\r\n[2.0]\r\n_name=テスト入力\r\n"
    L"[3]\r\nlayer=3\r\nstart=1\r\nend=10\r\n[3.0]\r\n_name=テストフィルタ\r\n"
    L"[4]\r\nlayer=3\r\nstart=1\r\nend=10\r\noverlay=1\r\n[4.0]\r\n_name=テストフィルタ\r\n"
    L"[5]\r\nlayer=0\r\nstart=1\r\nend=10\r\n[5.0]\r\n_name=テスト入力\r\n"
    L"[6]\r\nlayer=4\r\nstart=9\r\nend=1\r\n[6.0]\r\n_name=テスト入力\r\n";

}  // namespace

TEST(TboScene, ChainedObjectsJoinAndBrokenObjectsAreLeftOut) {
    std::wstring path = writeTbo(L"legacy.v1.tbo", kChained);
    Scene scene(5, 1);
    ProjectConvert::loadSceneFromTbo(scene, path);
    DeleteFileW(path.c_str());

    // Only the last extension is cut off, so the dot inside the name survives.
    EXPECT_EQ(System::toUtf8(scene.name), "legacy.v1");
    EXPECT_EQ(scene.width, 640);
    EXPECT_EQ(scene.videoRate, 30);
    EXPECT_EQ(scene.audioRate, 48000);

    const auto& first = scene.getLayerObjectList(0).objects;
    ASSERT_EQ(first.size(), 1u);  // the chained object joined the one before it
    const Object& joined = *first[0];
    // File frames 1 to 30 and 31 to 60 become 0 to 29 and 30 to 59, which makes 30, the start of
    // the second object, the point.
    EXPECT_EQ(joined.start, 0);
    EXPECT_EQ(joined.end, 59);
    EXPECT_EQ(joined.sections, std::vector<int32_t>{30});
    // The first object's end value at the new point, the second's end value at the end.
    EXPECT_EQ(itemX(joined).values, (std::vector<int32_t>{0, 100, 200}));

    const auto& second = scene.getLayerObjectList(1).objects;  // chained but not touching
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0]->camera, 0);
    // A filter first fails without "overlay" and stands with it; layer 0 and reversed frames fail.
    EXPECT_EQ(scene.getLayerObjectList(2).objects.size(), 1u);
    EXPECT_EQ(scene.getLayerObjectList(3).objects.size(), 0u);
    // File layer 3 is index 2. The failed object on file layer 4 does not raise the last layer.
    EXPECT_EQ(scene.lastLayer, 2);
}

TEST(TboScene, MenuImportAddsASceneOrNothing) {
    ModalRecord modal(L"tbo_modal.txt");
    // Locals are destroyed in reverse order, so the edit service goes first and has the event and
    // undo services for its whole life.
    System::Singleton<Event::EventService>::Holder events;
    System::Singleton<Undo::UndoService>::Holder undo;
    System::Singleton<EditService>::Holder edit;

    // Without the [tobrin] header the import fails, even though the object itself is well formed.
    // Neither the number of scenes nor the displayed scene may change.
    std::wstring headless = writeTbo(L"headless.tbo", L"[0]\r\nlayer=1\r\nstart=1\r\nend=30\r\n[0.0]\r\n_name=テスト入力\r\n");
    size_t scenes = edit->project.scenes.size();
    EXPECT_FALSE(edit->createSceneFromTboFile(headless));
    EXPECT_EQ(edit->project.scenes.size(), scenes);
    EXPECT_EQ(edit->project.displaySceneId, 0);
    DeleteFileW(headless.c_str());

    std::wstring path = writeTbo(L"取り込み.tbo", kChained);
    ASSERT_TRUE(edit->createSceneFromTboFile(path));
    DeleteFileW(path.c_str());
    EXPECT_EQ(edit->project.scenes.size(), scenes + 1);
    EXPECT_EQ(System::toUtf8(edit->currentScene->name), "取り込み");
    EXPECT_NE(edit->project.displaySceneId, 0);
}

// Header values out of range keep the scene's defaults and are named in the load report, as
// those of project files are; so are objects on layers beyond the largest and objects starting or
// ending before the first frame number.
TEST(TboScene, OutOfRangeHeaderValuesAndLayersKeepDefaultsAndAreReported) {
    System::Singleton<Event::EventService>::Holder events;
    System::Singleton<Window::WindowService>::Holder window;
    struct Case {
        // The text in "named" has two uses: its key tells which value must fall back to the
        // default, and the whole text must appear in the report.
        const wchar_t* header;
        const char* named;  // in the report; nullptr: no report
    } cases[] = {
        {L"width=0\r\nheight=480\r\nrate=30\r\nscale=1\r\n", "width=0"},
        {L"width=640\r\nheight=-480\r\nrate=30\r\nscale=1\r\n", "height=-480"},
        {L"width=640\r\nheight=99999\r\nrate=30\r\nscale=1\r\n", "height=99999"},
        {L"width=640\r\nheight=480\r\nrate=0\r\nscale=1\r\n", "rate=0"},
        {L"width=640\r\nheight=480\r\nrate=2147483647\r\nscale=1\r\n", "rate=2147483647"},
        {L"width=640\r\nheight=480\r\nrate=30\r\nscale=-1\r\n", "scale=-1"},
        {L"width=640\r\nheight=480\r\nrate=30\r\nscale=1\r\naudio_rate=0\r\n", "audio_rate=0"},
        {L"width=640\r\nheight=480\r\nrate=30000\r\nscale=1001\r\n", nullptr},
    };
    // Built with the same arguments as the scenes under test, so its values are the expected
    // fallbacks.
    const Scene defaults(5, 1);
    for (const Case& c : cases) {
        // A new record for each case, so that a box from an earlier case cannot count for this
        // one.
        ModalRecord boxes(L"tbo_range_boxes.txt");
        const std::wstring path = writeTbo(L"ranges.tbo", std::wstring(L"[tobrin]\r\n") + c.header +
                                                               L"[0]\r\nlayer=2\r\nstart=1\r\nend=10\r\n[0.0]\r\n_name=テスト入力\r\n");
        Scene scene(5, 1);
        ProjectConvert::loadSceneFromTbo(scene, path);
        DeleteFileW(path.c_str());
        const std::string header = System::toUtf8(c.header);
        for (const auto& [key, value, fallback] :
             {std::tuple{"width=", scene.width, defaults.width}, std::tuple{"height=", scene.height, defaults.height},
              std::tuple{"rate=", scene.videoRate, defaults.videoRate},
              std::tuple{"scale=", scene.videoScale, defaults.videoScale},
              std::tuple{"audio_rate=", scene.audioRate, 48000}}) {
            // Tests whether "named" starts with the key. The match is tied to position 0, so
            // "rate=" does not take "audio_rate=0" for its own.
            const bool bad = c.named && std::string(c.named).rfind(key, 0) == 0;
            if (bad) {
                EXPECT_EQ(value, fallback) << header;
            } else if (size_t at = header.find(std::string("\n") + key); at != std::string::npos) {
                // The search included the line break before the key, so that "rate=" is not found
                // inside "audio_rate=". Adding 1 and the key's length steps over both, and stoi
                // stops at the "\r" after the digits.
                EXPECT_EQ(value, std::stoi(header.substr(at + 1 + strlen(key)))) << key << " " << header;
            }
        }
        EXPECT_EQ(scene.getLayerObjectList(1).objects.size(), 1u) << header;  // the objects still load
        // The boxes are read only after the message loop has run. The quit posted here makes the
        // loop return, and Windows delivers it after the messages already posted.
        PostQuitMessage(0);
        window->processMessage();
        const std::string shown = boxes.boxes();
        if (c.named)
            EXPECT_NE(shown.find(std::string("scene 5: ") + c.named), std::string::npos) << shown;
        else
            EXPECT_TRUE(shown.empty()) << shown;
    }

    ModalRecord boxes(L"tbo_layer_boxes.txt");
    // Objects 0 and 1 lie beyond the largest layer, while 2 is exactly on it: file layer 10000 is
    // index 9999. Objects 3, 4 and 5 have the smallest 32-bit number as start, end or both, from
    // which the step to counting from 0 cannot subtract 1. Object 6 is one above it and just fits.
    const std::wstring path = writeTbo(
        L"layers.tbo", L"[tobrin]\r\nwidth=640\r\nheight=480\r\nrate=30\r\nscale=1\r\n"
                       L"[0]\r\nlayer=2000000000\r\nstart=1\r\nend=10\r\n[0.0]\r\n_name=テスト入力\r\n"
                       L"[1]\r\nlayer=10001\r\nstart=1\r\nend=10\r\n[1.0]\r\n_name=テスト入力\r\n"
                       L"[2]\r\nlayer=10000\r\nstart=1\r\nend=10\r\n[2.0]\r\n_name=テスト入力\r\n"
                       L"[3]\r\nlayer=1\r\nstart=-2147483648\r\nend=1\r\n[3.0]\r\n_name=テスト入力\r\n"
                       L"[4]\r\nlayer=2\r\nstart=1\r\nend=-2147483648\r\n[4.0]\r\n_name=テスト入力\r\n"
                       L"[5]\r\nlayer=3\r\nstart=-2147483648\r\nend=-2147483648\r\n[5.0]\r\n_name=テスト入力\r\n"
                       L"[6]\r\nlayer=4\r\nstart=-2147483647\r\nend=1\r\n[6.0]\r\n_name=テスト入力\r\n");
    Scene scene(5, 1);
    ProjectConvert::loadSceneFromTbo(scene, path);
    DeleteFileW(path.c_str());
    EXPECT_EQ(scene.layerCount(), LayerObjectManager::kMaxLayer + 1);  // never beyond the largest
    EXPECT_EQ(scene.getLayerObjectList(LayerObjectManager::kMaxLayer).objects.size(), 1u);
    // The smallest frame number has no frame before it; the next one is the smallest frame.
    for (int32_t layer = 0; layer < 3; ++layer) EXPECT_TRUE(scene.getLayerObjectList(layer).objects.empty()) << layer;
    const auto& lowest = scene.getLayerObjectList(3).objects;
    // Stops the test on an empty list, since lowest[0] would then be read out of range.
    ASSERT_EQ(lowest.size(), 1u);
    // -2147483647 - 1 is the smallest 32-bit number.
    EXPECT_EQ(lowest[0]->start, INT32_MIN);
    EXPECT_EQ(lowest[0]->end, 0);
    PostQuitMessage(0);
    window->processMessage();
    const std::string shown = boxes.boxes();
    EXPECT_NE(shown.find(System::toUtf8(L"一部のオブジェクトの読み込みに失敗しました")), std::string::npos) << shown;
    for (const char* named : {"[0] ", "[1] ", "[3] ", "[4] ", "[5] "})
        EXPECT_NE(shown.find(named), std::string::npos) << named << "\n" << shown;
    // Loaded objects must not be named, so a report that simply listed every object would fail
    // here.
    for (const char* loaded : {"[2] ", "[6] "})
        EXPECT_EQ(shown.find(loaded), std::string::npos) << loaded << "\n" << shown;
}
