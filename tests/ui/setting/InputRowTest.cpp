// The rows of the input effects that tell about their source: the waveform display's presets
// button and its file row, the media files' information on the file row and the scene's on the
// scene row, driven by mouse and key messages in the object setting window.
#include <fstream>

#include "ObjectSettingFixture.h"
#include "effects/object/InputEffects.h"
#include "plugin/InputService.h"
#include "ui/setting/items/EffectItemButtonControl.h"
#include "ui/setting/items/EffectItemFileControl.h"
#include "window/ToolTips.h"

using namespace SettingTest;

namespace {

struct InputRow : ::testing::Test {
    void SetUp() override {
        resetScene();
        window().settings = {};
        showWindow(480, 900);
        Window::ToolTips::hide();
    }
    void TearDown() override {
        Window::ToolTips::hide();
        resetScene();
    }

    template <class T>
    static T& row(const wchar_t* itemName) {
        for (const auto& control : window().panels.at(0)->controls()) {
            Effect::EffectItem* item = control->getItem();
            if (item && item->name == itemName) return dynamic_cast<T&>(*control);
        }
        throw std::runtime_error("no row");
    }
    // The mouse comes to rest at a point: what the row shows then, or empty without a tooltip.
    static std::wstring restAt(POINT p) {
        Window::ToolTips::hide();
        sendAt(WM_MOUSEMOVE, 1, 1);  // comes from elsewhere, as the rows under it may be new
        sendAt(WM_MOUSEMOVE, p.x, p.y);
        sendAt(WM_MOUSEHOVER, p.x, p.y);
        return Window::ToolTips::shown() ? Window::ToolTips::text() : std::wstring();
    }
    // The file's own path in the working folder, as a chosen file is stored.
    static std::wstring fixture(const wchar_t* name) {
        wchar_t full[MAX_PATH];
        GetFullPathNameW((std::wstring(L"data\\ui\\") + name).c_str(), MAX_PATH, full, nullptr);
        return full;
    }
};

struct PresetValues {
    int32_t resolutionX, resolutionY, spaceX, spaceY;
    bool spectrum, mirror;
    bool operator==(const PresetValues&) const = default;
};

PresetValues presetValues(const Effect::WaveImageInput& wave) {
    return {wave.resolutionX.value, wave.resolutionY.value, wave.spaceX.value,
            wave.spaceY.value,      wave.spectrum.value != 0, wave.mirror.value != 0};
}

TEST_F(InputRow, AWaveformPresetChosenFromItsMenuSetsSixItemsInOneUndoStep) {
    auto shown = showInput(L"音声波形表示");
    auto& wave = dynamic_cast<Effect::WaveImageInput&>(*shown->effects[0]);
    const PresetValues start = presetValues(wave);
    EXPECT_EQ(start, (PresetValues{0, 0, 0, 0, false, false}));
    const PresetValues expected[] = {{0, 0, 0, 0, false, false},   {200, 100, 50, 50, false, false},
                                     {32, 40, 25, 25, true, false}, {0, 0, 0, 0, true, false},
                                     {40, 40, 80, 0, true, true}};
    // Last to first, so every choice changes something; the menu is driven by its keys.
    for (int entry = 5; entry >= 1; --entry) {
        SCOPED_TRACE(entry);
        const size_t steps = undoSteps();
        const PresetValues before = presetValues(wave);
        for (int i = 0; i < entry; ++i) PostMessageW(mainWindow(), WM_KEYDOWN, VK_DOWN, 0);
        PostMessageW(mainWindow(), WM_KEYDOWN, VK_RETURN, 0);
        click(centre(row<Component::EffectItemButtonControl>(L"波形のプリセット").button()));
        pump();
        EXPECT_EQ(presetValues(wave), expected[entry - 1]);
        EXPECT_EQ(undoSteps(), steps + 1);
        undo().undo();
        EXPECT_EQ(presetValues(wave), before) << "one undo takes back all six";
        undo().redo();
        EXPECT_EQ(presetValues(wave), expected[entry - 1]);
    }
    // Escape closes the menu without a choice and without a step.
    const size_t steps = undoSteps();
    PostMessageW(mainWindow(), WM_KEYDOWN, VK_ESCAPE, 0);
    click(centre(row<Component::EffectItemButtonControl>(L"波形のプリセット").button()));
    pump();
    EXPECT_EQ(undoSteps(), steps);
}

TEST_F(InputRow, TheWaveformFileRowNamesTheScenesSoundUntilAFileIsChosen) {
    auto shown = showInput(L"音声波形表示");
    auto& file = row<Component::EffectItemFileControl>(L"ファイル");
    EXPECT_EQ(file.nameBox().text, L"現在のシーンの音声");
    EXPECT_EQ(restAt(centre(file.nameBox())), L"") << "no file, no information";
    file.updateFile(fixture(L"loud.wav"));
    EXPECT_EQ(row<Component::EffectItemFileControl>(L"ファイル").nameBox().text, L"loud.wav");
    row<Component::EffectItemFileControl>(L"ファイル").updateFile(L"");
    EXPECT_EQ(row<Component::EffectItemFileControl>(L"ファイル").nameBox().text, L"現在のシーンの音声");
}

// Resting on the file row tells the file's length, formats and reader, through the effect of
// each kind of file input.
TEST_F(InputRow, RestingOnAFileRowShowsTheFilesInformation) {
    const struct {
        const wchar_t* effect;
        const wchar_t* file;
        int kind;
        std::wstring detail;
    } cases[] = {
        {L"音声波形表示", L"loud.wav", 2, L"TotalTime: 00:00:10\nAudio: 8khz / 2ch / PCM16bit\n"},
        {L"音声ファイル", L"loud.wav", 2, L"TotalTime: 00:00:10\nAudio: 8khz / 2ch / PCM16bit\n"},
        {L"動画ファイル", L"v.avi", 1,
         L"TotalTime: 00:00:01\nVideo: 64 x 48 / 25fps / RGB24bit\nAudio: 22.05khz / 1ch / PCM16bit\n"},
    };
    auto& input = *System::Singleton<Plugin::InputService>::instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.effect)));
        resetScene();
        showInput(c.effect);
        const std::wstring path = fixture(c.file);
        row<Component::EffectItemFileControl>(L"ファイル").updateFile(path);
        auto opened = input.getInputFile(path, c.kind);
        ASSERT_TRUE(opened && opened->reader);
        EXPECT_EQ(restAt(centre(row<Component::EffectItemFileControl>(L"ファイル").nameBox())),
                  path + L"\n" + c.detail + L"Plugin: " + opened->reader->name());
    }
}

TEST_F(InputRow, RestingOnAnImageOrModelFileRowShowsItsInformation) {
    using Row = Component::EffectItemFileControl;
    showInput(L"画像ファイル");
    EXPECT_EQ(restAt(centre(row<Row>(L"ファイル").nameBox())), L"") << "no file, no information";
    const std::wstring png = fixture(L"a.png");
    row<Row>(L"ファイル").updateFile(png);
    auto opened = System::Singleton<Plugin::InputService>::instance()->getInputFile(png, 1);
    ASSERT_TRUE(opened && opened->reader);
    EXPECT_EQ(restAt(centre(row<Row>(L"ファイル").nameBox())),
              png + L"\nImage: 16 x 8 \nPlugin: " + opened->reader->name());

    resetScene();
    showInput(L"モデルファイル");
    const std::wstring model = fixture(L"triangle.obj");
    {
        std::ofstream out(model.c_str(), std::ios::binary);
        out << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    }
    row<Row>(L"ファイル").updateFile(model);
    EXPECT_EQ(restAt(centre(row<Row>(L"ファイル").nameBox())), model) << "the model's path";
}

TEST_F(InputRow, RestingOnASceneRowShowsTheChosenScenesInformation) {
    auto other = std::make_shared<Edit::Scene>(2, 2);
    other->name = L"二番";
    other->width = 640, other->height = 360;
    other->videoRate = 30000, other->videoScale = 1001;
    other->audioRate = 44100;
    other->lastFrame = 299;
    edit().project.scenes[2] = other;
    struct Forget {
        ~Forget() { edit().project.scenes.erase(2); }
    } forget;

    auto shown = showInput(L"シーン");
    auto& load = dynamic_cast<Effect::SceneLoad&>(*shown->effects[0]);
    auto restOnScene = [] {
        const Window::Rect& r = row<Component::EffectItemSceneControl>(L"シーン").visibleRect();
        return restAt({r.x + r.w * 3 / 4, r.y + r.h / 2});  // on the scene's name
    };
    EXPECT_EQ(restOnScene(), L"") << "no scene chosen";
    row<Component::EffectItemSceneControl>(L"シーン").commitScene(2);
    ASSERT_EQ(load.scene.value, 2);
    EXPECT_EQ(restOnScene(), other->getInformationText());
    EXPECT_EQ(restOnScene(), L"二番\nTotalTime: 00:00:10\nVideo: 640 x 360 / 29.97fps\nAudio: 44.1khz\n");
    sendAt(WM_MOUSEMOVE, 2, 2);
    EXPECT_FALSE(Window::ToolTips::shown()) << "the information goes when the mouse moves on";
    load.scene.value = 7;  // a scene removed from the project
    EXPECT_EQ(restOnScene(), L"");
}

}  // namespace
