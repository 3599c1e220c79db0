// "画像ループ", "オブジェクト分割" and "振動": tiles and pieces drawn through the video worker and read
// back from the frame, their numbering as a later filter sees it, and the shake against its hash.
#include <cmath>

#include "FrameScene.h"
#include "effects/filter/PlacementFilters.h"
#include "effects/object/OutputEffects.h"

namespace {

using namespace Test;

// A filter recording the piece index and count it runs with, and the size of what it gets.
class PieceRecorder : public Effect::EffectBase {
public:
    PieceRecorder() : EffectBase(L"test pieces", Effect::kKindFilter, Effect::kMediaVideo) {}
    std::shared_ptr<EffectBase> create() const override { return nullptr; }
    // The values are noted before the return, so a piece counts even when the chain stops here.
    // The input is dereferenced, so this filter must be handed a picture. With endChain set it
    // hands back null, for a context built by hand that has no frame to draw into.
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override {
        seen.push_back({context.pieceIndex, context.pieceCount, int(input->width), int(input->height)});
        return endChain ? nullptr : input;
    }
    // The defaulted comparison goes member by member, which lets whole lists of pieces be compared
    // with EXPECT_EQ.
    struct Piece {
        int index, count, w, h;
        bool operator==(const Piece&) const = default;
    };
    // Grows with each call and is not cleared, so a test that compares it needs a fresh recorder
    // and a single run.
    std::vector<Piece> seen;
    bool endChain = false;
};

template <class T>
std::shared_ptr<T> instance() {
    return registryInstance<T>();
}

struct PlacementTest : FrameScene {
    // One object on layer 0: the picture, the flat output, then the given filters.
    std::shared_ptr<Edit::Object> setObject(const Image& picture, std::vector<std::shared_ptr<Effect::EffectBase>> filters) {
        // The previous object has to go first, or both would lie on layer 0 and be drawn together.
        // On the first call current is still empty.
        if (current) scene->removeObjectNow(current);
        std::vector<std::shared_ptr<Effect::EffectBase>> effects = {std::make_shared<PictureInput>(picture),
                                                                    instance<Effect::SimpleOutput>()};
        for (auto& f : filters) effects.push_back(std::move(f));
        return current = addObject(0, std::move(effects));
    }
    std::shared_ptr<Edit::Object> current;
};

TEST_F(PlacementTest, DivisionTilesTheImageExactlyAndNumbersThePieces) {
    const Image picture = pattern(20, 10);
    setObject(picture, {});
    // The undivided picture, rendered through the same path, is the yardstick for every division
    // below.
    const Image whole = render();
    struct Case {
        int nx, ny;
    } cases[] = {{1, 1}, {2, 1}, {3, 4}, {30, 2}, {5, 12}};  // the last two have empty pieces
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nx << "x" << c.ny);
        auto divide = instance<Effect::ObjectDivide>();
        divide->columns.setValue(c.nx, 0);
        divide->rows.setValue(c.ny, 0);
        // A new recorder for each case, filled by the one render below; its list can be compared
        // only after that.
        auto recorder = std::make_shared<PieceRecorder>();
        setObject(picture, {divide, recorder});
        EXPECT_LT(maxDifference(render(), whole), 1e-3f);
        std::vector<PieceRecorder::Piece> expected;
        for (int i = 0; i < c.ny; ++i)
            for (int j = 0; j < c.nx; ++j) {
                // Piece edges are rounded down, so neighbours share an edge and the sizes add up
                // to the picture. Three columns of 20 pixels have edges 0, 6, 13, 20 and widths 6,
                // 7, 7; four rows of 10 have heights 2, 3, 2, 3.
                const int w = (j + 1) * 20 / c.nx - j * 20 / c.nx, h = (i + 1) * 10 / c.ny - i * 10 / c.ny;
                // Empty pieces are not run but keep their number. With 30 columns the first one
                // spans 0 to 0, so the first piece seen is number 1 of 60, not 0.
                if (w > 0 && h > 0) expected.push_back({i * c.nx + j, c.nx * c.ny, w, h});
            }
        EXPECT_EQ(recorder->seen, expected);
    }
}

TEST_F(PlacementTest, LoopTilesInOneImageAndAsObjects) {
    // 3 x 2 tiles of 10 x 5 with "オフセットX" 5: 30 x 10, each tile starting half-way through the picture.
    const Image picture = pattern(10, 5);
    auto loop = instance<Effect::ImageLoop>();
    loop->columns.setValue(3, 0), loop->rows.setValue(2, 0), loop->offsetX.setValue(5, 0), loop->offsetY.setValue(-1, 0);
    Render::RenderObject context;
    const Image tiled = download(loop->filterVideo(context, upload(picture)));
    Image expected(30, 10);
    // Adding 4 modulo 5 is the vertical offset of -1 without a negative remainder: row 0 shows
    // picture row 4, and column 0 shows picture column 5.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 30; ++x) expected(x, y) = picture.at((x + 5) % 10, (y + 4) % 5);
    EXPECT_LT(maxDifference(tiled, expected), 1e-3f);

    // As objects the frame is the same, and a later filter runs once per tile, not on the whole.
    setObject(picture, {loop});
    // This render must come before the switch to individual tiles, because the object in the scene
    // holds the same loop instance that is changed next.
    const Image asOneImage = render();
    loop->individual.value = 1;
    auto recorder = std::make_shared<PieceRecorder>();
    setObject(picture, {loop, recorder});
    EXPECT_LT(maxDifference(render(), asOneImage), 1e-3f);
    const std::vector<PieceRecorder::Piece> tiles = {{0, 6, 10, 5}, {1, 6, 10, 5}, {2, 6, 10, 5},
                                                     {3, 6, 10, 5}, {4, 6, 10, 5}, {5, 6, 10, 5}};
    EXPECT_EQ(recorder->seen, tiles);
}

TEST_F(PlacementTest, TilesOfAPieceNumberAfterItsIndex) {
    // Piece 3 of 5 with 2 x 2 tiles numbers its tiles 12 to 15 of 20.
    auto loop = instance<Effect::ImageLoop>();
    loop->columns.setValue(2, 0), loop->rows.setValue(2, 0);
    loop->individual.value = 1;
    auto recorder = std::make_shared<PieceRecorder>();
    recorder->endChain = true;
    auto object = setObject(pattern(4, 4), {loop, recorder});
    Render::RenderObject context;
    context.scene = scene.get();
    context.setObject(object);
    // The context is filled in by hand here, since the loop itself has to run the filters after it
    // on this object for each tile.
    context.targets = std::make_shared<Render::ObjectList>(Render::ObjectList{object});
    context.pieceIndex = 3, context.pieceCount = 5;
    // Null comes back because the tiles have already been passed on one by one, which leaves no
    // single image for the caller to continue with.
    EXPECT_FALSE(loop->filterVideo(context, upload(pattern(4, 4))));
    // The first tile is 3 * 4 = 12 and the count is 5 * 4 = 20: each piece owns a block of four
    // numbers.
    EXPECT_EQ(recorder->seen, (std::vector<PieceRecorder::Piece>{{12, 20, 4, 4}, {13, 20, 4, 4}, {14, 20, 4, 4}, {15, 20, 4, 4}}));
    // The index is left one past the last tile, (3 + 1) * 4.
    EXPECT_EQ(context.pieceIndex, 16);
    EXPECT_TRUE(context.drawnInPieces);
}

// ---- "振動": the swing written out again from its definition.

struct ShakeReference {
    // Four xor-shift steps on unsigned 64-bit values, where bits shifted out are simply lost. The
    // type and the order of the steps both affect the result.
    static uint64_t m(uint64_t x) {
        x ^= (x << 17) ^ 0x137bd137bd137bd1ull;
        x ^= (x >> 19) ^ 0x37bd137bd137bd13ull;
        x ^= (x << 41) ^ 0x7bd137bd137bd137ull;
        return x ^ (x >> 47) ^ 0xbd137bd137bd137bull;
    }
    // The integer division makes the subtracted part x rounded down to a multiple of 135829, so
    // below that number the result is just x * 97555. Overflow wraps, as unsigned arithmetic
    // defines.
    static uint64_t rnd(uint64_t x) { return x * 97555 - (x / 135829) * 135829; }

    // One term's offsets.
    static void term(float out[3], const float amp[3], double t, double frame, int p, float k, int c, int first,
                     int last, int index, int layer, bool random) {
        // Time counted in half swings of p frames each. 17 frames after the start with a period of
        // 10, q is 1.7, n is 1 and the angle becomes 0.7 pi + pi.
        const double q = t / (p * frame);
        const int64_t n = int64_t(q);
        float a = float(q - double(n)) * 3.14159265f;
        if (n & 1) a += 3.14159265f;
        // The layer sits in the low bits, so moving an object changes its seed: with first 10,
        // last 80 and index 0, layer 0 gives 5245440 and layer 3 gives 5245443. The signed cast
        // matters, as the widening below copies the top bit upwards.
        const int32_t s32 = int32_t(((((uint32_t(last) << 4 ^ uint32_t(index)) << 4) ^ uint32_t(first)) << 8) ^
                                    uint32_t(c) ^ uint32_t(layer));
        const uint64_t s = uint64_t(int64_t(s32)), un = uint64_t(n);
        // Only the seed and the half swing number go in, so a random strength holds for a whole
        // half swing and changes with the next.
        uint64_t v = s * 135829 + un * 97553;
        v = (v ^ (v << 17) ^ 0x137bd137bd137bd1ull) + s;
        v = (v ^ (v >> 19) ^ 0x37bd137bd137bd13ull) + un;
        v = (v ^ (v << 41) ^ 0x7bd137bd137bd137ull) + s;
        uint64_t u = (v ^ (v >> 47) ^ 0xbd137bd137bd137bull) + un;
        for (int i = 0; i < 3; ++i) {
            if (!random) {
                out[i] += amp[i] * std::sin(a) * k;
                continue;
            }
            // u carries over from axis to axis, so x, y and z must be drawn in this order.
            u = m(rnd(u));
            // With a period of one frame the angle is a multiple of pi on whole frames, where a
            // sine would vanish. The cosine gives 1 at frame 20 (n = 10) and -1 at frame 21.
            const float g = p == 1 ? std::cos(a) : std::sin(a);
            // The remainder can reach 4294967296 itself, so the strength runs from 0 to 1 with
            // both ends included.
            out[i] += amp[i] * g * float(double(u % 4294967297ull) / 4294967296.0) * k;
        }
    }
};

TEST(Shake, OffsetsAgainstTheHashTable) {
    Edit::Scene scene(0, 0);
    scene.videoRate = 30, scene.videoScale = 1;
    auto quake = instance<Effect::QuakeFilter>();
    struct Case {
        int frame, period, layer, index;
        bool random, complex;
    } cases[] = {
        {20, 1, 0, 0, true, false},  {21, 1, 0, 0, true, false}, {20, 1, 3, 0, true, false}, {27, 10, 0, 0, true, false},
        {27, 10, 0, 2, true, false}, {35, 10, 1, 0, false, false}, {44, 7, 2, 0, true, true}, {44, 9, 2, 0, false, true},
        {10, 1, 0, 0, true, false},  {10, 5, 0, 0, false, false},
    };
    const float amp[3] = {12, -7, 5};
    quake->x.setValue(amp[0], 0), quake->y.setValue(amp[1], 0), quake->z.setValue(amp[2], 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame << " p" << c.period << " L" << c.layer << " " << c.random << c.complex);
        quake->period.setValue(c.period, 0);
        quake->randomStrength.value = c.random;
        quake->complex.value = c.complex;
        auto object = std::make_shared<Edit::Object>();
        object->start = 10, object->end = 80, object->layer = c.layer;
        Render::RenderObject context;
        context.scene = &scene;
        context.object = object;
        context.time = c.frame;
        context.pieceIndex = c.index;
        // A start other than zero shows that the shake is added to the position instead of
        // replacing it.
        context.baseView.x = 100;
        // No picture is passed: the shake is read from the view alone.
        quake->filterVideo(context, nullptr);
        float expected[3] = {100, 0, 0};
        // Time runs from the object's start at frame 10, not from the start of the scene.
        const double frame = 1.0 / 30, t = (c.frame - 10) * frame;
        if (!c.complex) {
            ShakeReference::term(expected, amp, t, frame, c.period, 1, 0, 10, 80, c.index, c.layer, c.random);
        } else {
            float k = 1;
            // The period halves in whole numbers while the strength halves too: 7 gives periods 7,
            // 3, 1 at 1, 0.5, 0.25. Adding 3571 each time gives each term its own seed.
            for (int p = c.period, term = 0; p >= 1; p /= 2, k /= 2, term += 3571)
                ShakeReference::term(expected, amp, t, frame, p, k, term, 10, 80, c.index, c.layer, c.random);
        }
        EXPECT_NEAR(context.baseView.x, expected[0], 1e-4);
        EXPECT_NEAR(context.baseView.y, expected[1], 1e-4);
        EXPECT_NEAR(context.baseView.z, expected[2], 1e-4);
        // Random strength is left out here because its one-frame cosine is already 1 at time zero.
        if (!c.random && !c.complex && c.frame == 10) EXPECT_EQ(context.baseView.x, 100);  // still at the first frame
    }
}

TEST_F(PlacementTest, ShakeRendersTheSameEveryTimeAndDiffersByLayer) {
    auto quake = instance<Effect::QuakeFilter>();
    quake->x.setValue(8, 0), quake->y.setValue(6, 0);
    setObject(filled(6, 6, {1, 1, 1, 1}), {quake});
    // Centre of the frame weighted by alpha, which turns a small shift of the square into a
    // number. A fully transparent frame would divide by zero.
    auto centreOf = [](const Image& frame) {
        double sx = 0, sy = 0, n = 0;
        for (int y = 0; y < frame.h; ++y)
            for (int x = 0; x < frame.w; ++x) {
                const float a = frame.at(x, y)[3];
                sx += a * x, sy += a * y, n += a;
            }
        return std::make_pair(sx / n, sy / n);
    };
    const auto first = centreOf(render());
    EXPECT_EQ(centreOf(render()), first);
    // Only the layer changes, and in the reference it enters through the seed alone, so a
    // different centre comes from other random strengths.
    scene->setObjectLayer(current, 5);
    scene->refreshObjectList();
    EXPECT_NE(centreOf(render()), first);
}

}  // namespace
