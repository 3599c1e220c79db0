// The text object rendered through the video worker and read back: its box placed by the pivot
// of the alignment, characters appearing at their times, scrolling over the object's length,
// characters as objects through the filters below; text files and display names. Drawn in the
// box test font (see tests/media/TextDrawTest.cpp): at size 20 a character is 12 wide, its ink
// x 2..10 and y 4..16 of a 20-pixel line.
#include <windows.h>

#include <algorithm>
#include <fstream>

#include "common/RenderFrame.h"
#include "core/Text.h"
#include "effects/object/OutputEffects.h"
#include "effects/object/TextInput.h"
#include "ItemEventSender.h"
#include "media/GpuFixture.h"
#include "project/EditService.h"
#include "project/Scene.h"
#include "effect/EffectService.h"
#include "render/RenderObject.h"
#include "render/RenderVideoWorker.h"

namespace {

using Test::Float4;
const Float4 kWhite{1, 1, 1, 1}, kClear{0, 0, 0, 0};
constexpr float kTolerance = 2e-2f;

// A filter that records the piece index and count it is applied with.
class PieceRecorder : public Effect::EffectBase {
public:
    PieceRecorder() : EffectBase(L"test pieces", Effect::kKindFilter, Effect::kMediaVideo) {}
    std::shared_ptr<EffectBase> create() const override { return nullptr; }
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override {
        pieces.emplace_back(context.pieceIndex, context.pieceCount);
        return input;
    }
    std::vector<std::pair<int32_t, int32_t>> pieces;
};

struct TextInputTest : ::testing::Test {
    void SetUp() override {
        System::Singleton<Edit::EditService>::acquire();
        edit = System::Singleton<Edit::EditService>::instance();
        scene = edit->project.getOrCreateScene(8);
        scene->width = 128, scene->height = 128;
        scene->videoRate = 30, scene->videoScale = 1;
        scene->background = {0, 0, 0, 0};
        worker = std::make_unique<Render::RenderVideoWorker>();
    }
    void TearDown() override {
        worker.reset();
        edit->project.scenes.erase(8);
        System::Singleton<Edit::EditService>::release();
    }

    std::shared_ptr<Effect::TextInput> addText(const std::wstring& text, int32_t alignment = 0, int32_t layer = 0) {
        auto input = std::make_shared<Effect::TextInput>();
        input->font.value = input->font.list->getValue(L"Kelvra Box");
        input->size.setValue(20, 0);
        input->alignment.value = alignment;
        input->text.text = text;
        auto object = scene->createEmptyObject(layer, 0, 99);
        object->effects = {input, std::make_shared<Effect::VideoOutput>()};
        scene->refreshObjectList();
        return input;
    }

    std::vector<Float4> render(int32_t frame = 0) { return ::Test::renderFrame(*worker, scene->id, frame); }
    static const Float4& at(const std::vector<Float4>& pixels, int x, int y) { return pixels[size_t(y) * 128 + x]; }

    Edit::EditService* edit = nullptr;
    std::shared_ptr<Edit::Scene> scene;
    std::unique_ptr<Render::RenderVideoWorker> worker;
};

}  // namespace

TEST_F(TextInputTest, BoxIsPlacedByThePivotOfItsAlignment) {
    // "左寄せ[上]": the top-left corner of the 24 x 20 box at the object's position (64, 64).
    auto text = addText(L"AB");
    auto pixels = render();
    ASSERT_EQ(pixels.size(), 128u * 128);
    EXPECT_PIXEL_NEAR(at(pixels, 67, 70), kWhite, kTolerance);
    EXPECT_PIXEL_NEAR(at(pixels, 79, 70), kWhite, kTolerance);
    EXPECT_PIXEL_NEAR(at(pixels, 62, 70), kClear, kTolerance);
    // "中央揃え[中]": the box's centre there, corner at (52, 54).
    text->alignment.value = 4;
    pixels = render();
    EXPECT_PIXEL_NEAR(at(pixels, 55, 60), kWhite, kTolerance);
    EXPECT_PIXEL_NEAR(at(pixels, 67, 60), kWhite, kTolerance);
    EXPECT_PIXEL_NEAR(at(pixels, 67, 70), kClear, kTolerance);
    // "縦書 上寄[右]": one column 20 wide whose top-right corner is at the position.
    text->alignment.value = 9;
    pixels = render();
    EXPECT_PIXEL_NEAR(at(pixels, 54, 70), kWhite, kTolerance);
    EXPECT_PIXEL_NEAR(at(pixels, 54, 90), kWhite, kTolerance);  // B below A
    EXPECT_PIXEL_NEAR(at(pixels, 67, 70), kClear, kTolerance);
}

// Japanese in a new text object's font (the configured family is not installed here): every
// character draws its own glyph, none the missing-glyph box of an unassigned character.
TEST_F(TextInputTest, JapaneseInTheDefaultFontDrawsEachCharactersGlyph) {
    auto text = addText(L"");
    text->font.value = Effect::EffectItemFontSelect::defaultFontKey();
    text->size.setValue(40, 0);
    text->alignment.value = 4;  // centred on the object's position
    auto picture = [&](const wchar_t* characters) {
        text->text.text = characters;
        std::vector<bool> ink;
        for (const Float4& p : render()) ink.push_back(p[3] > 0.5f);
        return ink;
    };
    auto count = [](const std::vector<bool>& ink) { return std::count(ink.begin(), ink.end(), true); };
    const std::vector<bool> box = picture(L"\u0378");  // no font has it
    std::vector<std::vector<bool>> seen;
    for (const wchar_t* c : {L"\u3042", L"\u30a2", L"\u6f22", L"\u5b57", L"\u9ad8"}) {  // あ ア 漢 字 高
        std::vector<bool> ink = picture(c);
        EXPECT_GT(count(ink), 60) << System::toUtf8(c);
        size_t differ = 0;
        for (size_t i = 0; i < ink.size(); ++i) differ += ink[i] != box[i];
        EXPECT_GT(differ, 40u) << System::toUtf8(c) << " looks like the missing-glyph box";
        for (const auto& other : seen) EXPECT_NE(ink, other) << System::toUtf8(c);
        seen.push_back(ink);
    }
}

// A font without Japanese (the box test font writes ASCII only): each character it lacks is drawn
// from a font that has it, in its place after the characters the font has.
TEST_F(TextInputTest, CharactersTheFontLacksComeFromAFontThatHasThem) {
    auto text = addText(L"A\u3042");
    auto pixels = render();
    EXPECT_PIXEL_NEAR(at(pixels, 70, 70), kWhite, kTolerance);  // the box of A
    int ink = 0;
    for (int y = 56; y < 90; ++y)
        for (int x = 77; x < 100; ++x) ink += at(pixels, x, y)[3] > 0.5f;
    EXPECT_GT(ink, 25) << "the hiragana after A is drawn";
    text->text.text = L"A\u0378";  // a character no font has keeps the font's own (empty) glyph
    pixels = render();
    ink = 0;
    for (int y = 56; y < 90; ++y)
        for (int x = 77; x < 100; ++x) ink += at(pixels, x, y)[3] > 0.5f;
    EXPECT_EQ(ink, 0);
}

TEST_F(TextInputTest, CharactersAppearAtTheirTimesAndScrollAway) {
    auto text = addText(L"AB");
    text->speed.setValue(10, 0);  // B at 0.1 s: frame 3
    auto first = render(0);
    EXPECT_PIXEL_NEAR(at(first, 70, 70), kWhite, kTolerance);
    EXPECT_PIXEL_NEAR(at(first, 82, 70), kClear, kTolerance);
    auto later = render(3);
    EXPECT_PIXEL_NEAR(at(later, 82, 70), kWhite, kTolerance);

    // Three lines, 60 rows: half of them gone at the middle of the 100 frames.
    text->speed.setValue(0, 0);
    text->text.text = L"A\nA\nA";
    text->autoScroll.value = true;
    auto start = render(0);
    EXPECT_PIXEL_NEAR(at(start, 70, 70), kWhite, kTolerance);   // line 1
    EXPECT_PIXEL_NEAR(at(start, 70, 110), kWhite, kTolerance);  // line 3
    auto middle = render(50);  // 30 of 60 rows gone: line 2's lower half first
    EXPECT_PIXEL_NEAR(at(middle, 70, 65), kWhite, kTolerance);   // old row 31 of line 2
    EXPECT_PIXEL_NEAR(at(middle, 70, 80), kWhite, kTolerance);   // old row 46 of line 3
    EXPECT_PIXEL_NEAR(at(middle, 70, 96), kClear, kTolerance);   // below the 30 rows left
    auto end = render(99);
    EXPECT_PIXEL_NEAR(at(end, 70, 64), kClear, kTolerance);
}

TEST_F(TextInputTest, CharactersAsObjectsRunTheFiltersBelowEach) {
    auto text = addText(L"ABC");
    text->individual.value = true;
    auto recorder = std::make_shared<PieceRecorder>();
    auto filter = scene->createEmptyObject(1, 0, 99);
    filter->effects = {recorder};
    scene->refreshObjectList();
    auto pixels = render();
    std::vector<std::pair<int32_t, int32_t>> expected{{0, 3}, {1, 3}, {2, 3}};
    EXPECT_EQ(recorder->pieces, expected);
    // Each character at its own place in the box, as the whole text would be.
    for (int x : {67, 79, 91}) {
        SCOPED_TRACE(x);
        EXPECT_PIXEL_NEAR(at(pixels, x, 70), kWhite, kTolerance);
    }
    EXPECT_PIXEL_NEAR(at(pixels, 76, 70), kClear, kTolerance);

    // Along the path of an object that does not move, every character sits at its position.
    text->alongPath.value = true;
    recorder->pieces.clear();
    pixels = render();
    EXPECT_EQ(recorder->pieces, expected);
    EXPECT_PIXEL_NEAR(at(pixels, 64, 70), kWhite, kTolerance);
    EXPECT_PIXEL_NEAR(at(pixels, 79, 70), kClear, kTolerance);
}

TEST(TextInput, TextFilesAndDisplayNames) {
    // Made by iconv before the run: the same text in UTF-8 and in Shift_JIS.
    for (const wchar_t* name : {L"data/text/utf8.txt", L"data/text/sjis.txt", L"data/text/UPPER.TXT"}) {
        std::wstring text;
        ASSERT_TRUE(Effect::TextInput::loadTextFile(name, text)) << System::toUtf8(name);
        EXPECT_EQ(text, L"テキスト\r\n文字") << System::toUtf8(name);
    }
    std::wstring kept = L"kept";
    EXPECT_FALSE(Effect::TextInput::loadTextFile(L"data/text/missing.txt", kept));
    EXPECT_EQ(kept, L"kept");

    Effect::TextInput input;
    EXPECT_TRUE(input.isSupportedFile(L"C:\\a\\UPPER.TXT"));
    EXPECT_FALSE(input.isSupportedFile(L"C:\\a.txt\\b.png"));
    EXPECT_EQ(input.getDisplayName(), L"テキスト");
    input.text.text = std::wstring(150, L'x');
    EXPECT_EQ(input.getDisplayName(), std::wstring(100, L'x') + L"...");
    input.text.text = L"a\nb\tc";
    EXPECT_EQ(input.getDisplayName(), L"a\x23CE" L"b c");

    Effect::ItemEvent drop;
    drop.type = Effect::ItemEvent::kFileDropped;
    drop.path = L"data/text/sjis.txt";
    EXPECT_TRUE(input.onItemEvent(drop));
    EXPECT_EQ(input.text.text, L"テキスト\r\n文字");
    // A measuring pass has no object for script blocks to run on: they output nothing.
    input.text.text = L"a<?=1+?>b<?=1+?>c";
    EXPECT_EQ(input.expandText(nullptr), L"abc");
}

TEST_F(TextInputTest, FittedLengthIsTheTimeTheTextTakesToAppear) {
    auto text = addText(L"ABCD");
    auto object = scene->getLayerObjectList(0).objects.at(0);
    auto send = [&](int32_t type, Effect::EffectItem* item = nullptr, int32_t before = 0) {
        Effect::ItemEvent event;
        event.type = type, event.item = item, event.frame = before;
        return ::Test::sendItemEvent(*edit, scene, object, event);
    };
    text->speed.setValue(10, 0);  // a character every 0.1 s: all four shown after 0.4 s
    EXPECT_FALSE(send(Effect::ItemEvent::kItemEdited, &text->text));
    EXPECT_EQ(object->end, 99);  // the switch is off

    text->fitLength.value = 1;
    ASSERT_TRUE(send(Effect::ItemEvent::kItemEdited, &text->fitLength));
    EXPECT_EQ(object->start, 0);
    EXPECT_EQ(object->end, 11);  // 0.4 s at 30/1

    // An edge drag takes the fitted length back; a dragged start keeps the end where it is.
    object->end = 40;
    ASSERT_TRUE(send(Effect::ItemEvent::kEndMoved, nullptr, 11));
    EXPECT_EQ(object->end, 11);
    object->start = 8, object->end = 40;
    ASSERT_TRUE(send(Effect::ItemEvent::kStartMoved, nullptr, 0));
    EXPECT_EQ(object->start, 29);
    EXPECT_EQ(object->end, 40);

    // All at once (speed 0) and a moving speed leave the length alone.
    for (bool moving : {false, true}) {
        text->speed.setValue(moving ? 10 : 0, 0);
        if (moving) text->speed.setMovement(Effect::EffectService::current().findMovement(L"直線移動").movement.get());
        EXPECT_FALSE(send(Effect::ItemEvent::kItemEdited, &text->speed));
        EXPECT_EQ(object->end - object->start, 11);
    }
}

// Tags placing text far beyond any picture leave the object out of the frame with the size named,
// before anything of that size is made; a line within the limit still draws. (The cases add up:
// each on a layer of its own, the one that fits first.)
TEST_F(TextInputTest, TextBeyondTheLargestPictureIsReported) {
    const struct {
        const wchar_t* text;
        bool individual;
        bool fits;
    } cases[] = {
        {L"A<p0,16000>B", false, true},
        {L"<p-999999999,0>A<p999999999,999999999>B", false, false},
        {L"<p-999999999,0>A<p999999999,999999999>B", true, false},
        {L"A<p0,20000>B", false, false},
    };
    int32_t layer = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << System::toUtf8(c.text) << (c.individual ? " individual" : ""));
        auto text = addText(c.text, 0, layer++);
        text->individual.value = c.individual;
        render();
        const std::wstring failure = worker->frameFailure();
        if (c.fits)
            EXPECT_EQ(failure, L"");
        else
            EXPECT_NE(failure.find(L"(largest 16384)"), std::wstring::npos) << System::toUtf8(failure);
    }
}
