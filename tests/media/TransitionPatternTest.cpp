// Wipe patterns: the list of built-in and folder patterns, figure masks over progress read back
// against the shape's coverage, and an ImageMagick-made image pattern against the smooth step of
// its inverted luminance.
#include <algorithm>
#include <cmath>

#include "GpuFixture.h"
#include "core/File.h"
#include "media/ClipMaskRoutine.h"
#include "media/TransitionPattern.h"

using namespace Test;

namespace {

std::wstring wicFile(const wchar_t* name) { return System::FileName::expanded(L"%AppData%\\wic\\") + name; }

const Resource::Transition& builtin(const wchar_t* name) {
    for (const auto& t : Resource::TransitionList::shared().transitions)
        if (t.name == name) return t;
    throw std::runtime_error("no such wipe");
}

float alphaAt(const std::vector<Float4>& pixels, int width, int x, int y) { return pixels[size_t(y) * width + x][3]; }

}  // namespace

TEST(TransitionPattern, ListHoldsTheBuiltInsThenThePngFilesOfTheFolder) {
    const std::wstring folder = System::FileName::expanded(L"%Transition%\\");
    System::File::createDirectory(folder);
    System::File::createDirectory(folder + L"sub");
    for (const wchar_t* name : {L"a.b.png", L"plain.png", L"sub\\inner.png", L"note.txt"})
        CloseHandle(CreateFileW((folder + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    Resource::TransitionList list;
    list.load();
    for (const wchar_t* name : {L"a.b.png", L"plain.png", L"sub\\inner.png", L"note.txt"}) DeleteFileW((folder + name).c_str());
    RemoveDirectoryW((folder + L"sub").c_str());

    const wchar_t* names[] = {L"ワイプ(円)", L"ワイプ(四角)", L"ワイプ(時計)", L"ワイプ(横)", L"ワイプ(縦)",
                              L"ワイプ(星型)", L"ワイプ(ハート)", L"a.b", L"plain"};
    ASSERT_EQ(list.transitions.size(), std::size(names));
    for (size_t i = 0; i < std::size(names); ++i) {
        EXPECT_EQ(list.transitions[i].name, names[i]);
        EXPECT_EQ(list.names.at(int32_t(i)), names[i]);
    }
    EXPECT_EQ(list.transitions[7].file, folder + L"a.b.png");
    EXPECT_FALSE(list.transitions[7].figure);
    EXPECT_EQ(list.transitions[0].scale, 1.41421354f);
    EXPECT_EQ(list.transitions[2].mode, Resource::Transition::kClock);
}

TEST(TransitionPattern, FigureMasksGrowWithProgress) {
    const int w = 64, h = 32;
    struct Case {
        const wchar_t* name;
        float progress;
        bool fit;
        std::vector<std::array<int, 3>> probes;  // x, y, inside
    } cases[] = {
        {L"ワイプ(円)", 0, false, {{32, 16, 0}, {0, 0, 0}}},
        // At progress 1 the circle's box is 1.414 times the frame: it reaches the corners.
        {L"ワイプ(円)", 1, false, {{32, 16, 1}, {0, 0, 1}, {63, 31, 1}}},
        {L"ワイプ(円)", 0.5f, false, {{32, 16, 1}, {2, 2, 0}, {60, 16, 0}}},
        // fit: a circle over the longer side, 0.5 x 64 x 1.414 = 45 across.
        {L"ワイプ(円)", 0.5f, true, {{32, 16, 1}, {32, 2, 1}, {8, 16, 0}}},
        // The diamond's box is twice the frame at progress 1: its edges pass through the corners.
        {L"ワイプ(四角)", 1, false, {{32, 16, 1}, {4, 16, 1}, {32, 2, 1}, {1, 1, 1}, {62, 30, 1}}},
        {L"ワイプ(四角)", 0.5f, false, {{32, 16, 1}, {4, 4, 0}, {59, 28, 0}}},
        {L"ワイプ(星型)", 0.3f, false, {{32, 16, 1}, {0, 0, 0}}},
        {L"ワイプ(ハート)", 0.3f, false, {{32, 16, 1}, {0, 31, 0}, {32, 2, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << System::toUtf8(c.name) << " at " << c.progress << (c.fit ? " fit" : ""));
        auto mask = builtin(c.name).createMaskBuffer(w, h, c.progress, 0, c.fit);
        ASSERT_TRUE(mask);
        EXPECT_EQ(mask->width, uint32_t(w));
        auto pixels = readBack(mask->texture.Get());
        for (const auto& p : c.probes) {
            SCOPED_TRACE(testing::Message() << "pixel " << p[0] << "," << p[1]);
            EXPECT_NEAR(alphaAt(pixels, w, p[0], p[1]), float(p[2]), 0.01f);
            if (p[2]) EXPECT_NEAR(pixels[size_t(p[1]) * w + p[0]][0], 1, 0.01f);  // figure masks are white
        }
    }
    EXPECT_FALSE(builtin(L"ワイプ(円)").createMaskBuffer(0, 10, 0.5f, 0, false));
    // The clock and edge wipes need the clipping filters, which come with the effects.
    if (!Media::ClipMaskRoutine::installed())
        EXPECT_THROW(builtin(L"ワイプ(横)").createMaskBuffer(8, 8, 0.5f, 0, false), std::exception);
}

TEST(TransitionPattern, ImageMaskFollowsTheInvertedLuminance) {
    const Resource::Transition pattern(L"wipe", wicFile(L"wipe.png"));
    const float grey[5] = {0, 64 / 255.0f, 128 / 255.0f, 192 / 255.0f, 1};
    for (int32_t blur : {0, 32}) {
        for (float progress : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
            SCOPED_TRACE(testing::Message() << "blur " << blur << " progress " << progress);
            auto mask = pattern.createMaskBuffer(5, 1, progress, blur, false);
            ASSERT_TRUE(mask);
            auto pixels = readBack(mask->texture.Get());
            const float h = float(blur + 16) / 384, l = 1 - (2 * h + 1) * progress + h;
            for (int x = 0; x < 5; ++x) {
                const float t = std::clamp((1 - grey[x] - (l - h)) / (2 * h), 0.0f, 1.0f);
                EXPECT_NEAR(pixels[x][3], t * t * (3 - 2 * t), 0.01f) << "pixel " << x;
                EXPECT_EQ(pixels[x][0], 0);
            }
        }
    }
    EXPECT_FALSE(Resource::Transition(L"gone", wicFile(L"missing.png")).createMaskBuffer(5, 1, 0.5f, 0, false));
}

// A wipe asks for its mask every frame: the pattern file is read once while it stays the same,
// gives the same mask on every frame, and is read again once it is rewritten. A file that cannot
// be read is not tried again every frame either.
TEST(TransitionPattern, ImagePatternIsReadOnceWhileItsFileStaysTheSame) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring file = std::wstring(temp) + L"kelvra2-wipe-" + std::to_wstring(GetCurrentProcessId()) + L".png";
    ASSERT_TRUE(CopyFileW(wicFile(L"wipe.png").c_str(), file.c_str(), FALSE));
    const Resource::Transition pattern(L"wipe", file);
    auto alphas = [&] {
        auto mask = pattern.createMaskBuffer(5, 1, 0.5f, 0, false);
        std::vector<float> a;
        if (mask)
            for (const auto& p : readBack(mask->texture.Get())) a.push_back(p[3]);
        return a;
    };

    const uint64_t before = Resource::Transition::imageDecodes();
    const std::vector<float> first = alphas();
    ASSERT_EQ(first.size(), 5u);
    EXPECT_LT(first[4], 0.01f);  // white stays out at half way
    EXPECT_GT(first[0], 0.99f);  // black is in
    for (int frame = 0; frame < 5; ++frame) EXPECT_EQ(alphas(), first) << "frame " << frame;
    EXPECT_EQ(Resource::Transition::imageDecodes(), before + 1);

    // Rewritten with the greys reversed (and one pixel more, so the stamp changes whatever the
    // clock's resolution): the next frame shows the new picture.
    auto reversed = Media::ImageBuffer::create(DXGI_FORMAT_B8G8R8X8_UNORM, 6, 1);
    const uint8_t greys[6] = {255, 192, 128, 64, 0, 0};
    for (int x = 0; x < 6; ++x) std::memset(reversed->row(0) + 4 * x, greys[x], 4);
    Media::ImageService::Get().saveToFile(file, reversed->data.pointer, 6, 1, reversed->pitch,
                                          GUID_WICPixelFormat32bppBGR, GUID_ContainerFormatPng);
    const std::vector<float> second = alphas();
    ASSERT_EQ(second.size(), 5u);
    EXPECT_LT(second[0], 0.01f);
    EXPECT_GT(second[4], 0.99f);
    EXPECT_EQ(alphas(), second);
    EXPECT_EQ(Resource::Transition::imageDecodes(), before + 2);

    DeleteFileW(file.c_str());
    for (int frame = 0; frame < 3; ++frame) EXPECT_TRUE(alphas().empty());
    EXPECT_EQ(Resource::Transition::imageDecodes(), before + 3);
}
