#include <gtest/gtest.h>

#include <cmath>

#include "core/Text.h"
#include "effect/CurveMath.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectService.h"
#include "TestRegistry.h"
#include "core/TestFiles.h"

using namespace Effect;

namespace {

std::string failureOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no exception)";
}

// A number item (step 0.01, -1000..1000) on an object with the given frames and midpoints.
struct NumberFixture {
    ItemList items;
    EffectItemNumber item{items, L"X", 5.0, -1000.0, 1000.0, 0.01};
    Render::RenderObject context;

    NumberFixture(int32_t start, int32_t end, std::vector<int32_t> sections = {}) {
        auto object = std::make_shared<Edit::Object>();
        object->start = start;
        object->end = end;
        object->sections = std::move(sections);
        context.object = object;
    }
    void set(const char* text) { item.fromString(text); }
    double at(double time) {
        context.frame = int32_t(time);
        context.time = time;
        context.setObject(context.object);
        return item.getValue(context);
    }
};

}  // namespace

TEST(NumberItem, FixedPointStorage) {
    ItemList items;
    EffectItemNumber n(items, L"X", 5.0, -100.0, 100.0, 0.01);
    EXPECT_EQ(n.values, std::vector<int32_t>{500});
    EXPECT_EQ(n.scale, 100);
    EXPECT_EQ(n.movement, EffectService::noMove());
    EXPECT_EQ(n.toString(), "5.00");
    n.setValue(123.456, 0);
    EXPECT_EQ(n.values[0], 10000);  // clamped to the maximum
    n.setValue(0.005, 0);
    EXPECT_EQ(n.values[0], 1);  // halves go away from zero
    n.setValue(-0.005, 0);
    EXPECT_EQ(n.values[0], -1);
    n.setValue(7, 3);  // outside the values: ignored
    EXPECT_EQ(n.values.size(), 1u);

    n.setValue(99.5, 0);
    EXPECT_FALSE(n.addValue(0, 0));
    EXPECT_TRUE(n.addValue(1, 0));
    EXPECT_EQ(n.values[0], 10000);
    EXPECT_FALSE(n.addValue(1, 0));
}

TEST(NumberItem, ValueText) {
    ItemList items;
    EffectItemNumber n(items, L"X", 0, -1000, 1000, 0.01);
    const struct { int32_t scale; int32_t value; const char* text; } cases[] = {
        {100, 1234, "12.34"}, {100, 5, "0.05"}, {100, -7, "-0.07"}, {1, 0, "0"}, {1000, -5, "-0.005"},
        {10, -12345, "-1234.5"},
    };
    for (const auto& c : cases) {
        n.scale = c.scale;
        n.values = {c.value};
        EXPECT_EQ(n.valueText(0), c.text) << c.scale << " " << c.value;
    }
}

TEST(NumberItem, TextFormsRoundTrip) {
    ItemList items;
    EffectItemNumber n(items, L"X", 0, -1000, 1000, 0.01);
    const char* texts[] = {
        "-12.50",
        "0.00,100.00,直線移動,1",
        "1.00,2.00,3.00,補間移動,3",
        "0.00,10.00,ランダム移動,4|15",
        "0.00,10.00,ランダム移動,4|2.5",
        "0.00,1.00,直線移動(時間制御),0|0.25,0.1,0.25,0.1",
    };
    for (const char* text : texts) {
        n.fromString(text);
        EXPECT_EQ(n.toString(), text);
    }
    n.fromString("0.00,100.00,直線移動,1");
    EXPECT_EQ(n.values, (std::vector<int32_t>{0, 10000}));
    EXPECT_EQ(System::toUtf8(n.movement->name), "直線移動");
    EXPECT_EQ(n.flags, 1u);

    // A step whose scale is not a power of ten still reads back to the same units.
    EffectItemNumber half(items, L"H", 0, -10, 10, 0.5);
    half.setValue(1.5, 0);
    EXPECT_EQ(half.values[0], 3);
    half.fromString(half.toString());
    EXPECT_EQ(half.values[0], 3);
}

TEST(NumberItem, MalformedTexts) {
    ItemList items;
    EffectItemNumber n(items, L"X", 0, -1000, 1000, 0.01);
    EXPECT_EQ(failureOf([&] { n.fromString("0.00,直線移動"); }).rfind("invalid effect parameter.", 0), 0u);
    EXPECT_EQ(failureOf([&] { n.fromString("1,2,どこにも無い,0"); }).rfind("not found movement.", 0), 0u);
    EXPECT_EQ(failureOf([&] { n.fromString("abc"); }), "invalid stod argument");
    EXPECT_EQ(failureOf([&] { n.fromString("1,2,直線移動,x"); }), "invalid stoi argument");
    n.fromString(" 5xyz");  // reading stops at the first character that does not fit
    EXPECT_EQ(n.values, std::vector<int32_t>{500});
    EXPECT_EQ(n.movement, EffectService::noMove());
}

TEST(NumberItem, ResizeKeepsTheEndValue) {
    ItemList items;
    EffectItemNumber n(items, L"X", 0, -1000, 1000, 1);
    n.movement = movementNamed(L"直線移動");
    n.values = {1, 2, 3};
    n.resizeValues(1);
    EXPECT_EQ(n.values, std::vector<int32_t>{3});
    n.values = {1, 2};
    n.resizeValues(4);
    EXPECT_EQ(n.values, (std::vector<int32_t>{1, 2, 2, 2}));
    n.flags = EffectItemNumber::kIgnoreMidpoints;
    n.resizeValues(4);
    EXPECT_EQ(n.values, (std::vector<int32_t>{1, 2}));
    n.setMovement(EffectService::movieRange());  // a fixed count of its own
    n.resizeValues(5);
    EXPECT_EQ(n.values.size(), 2u);
}

TEST(NumberItem, SectionValuesAndAnchors) {
    ItemList items;
    EffectItemNumber n(items, L"X", 1, -1000, 1000, 1);
    n.movement = movementNamed(L"瞬間移動");
    n.values = {1, 5, 9};
    EffectItemNumber::ValueMap map{{&n, {7.4, -1}}};
    n.insertSectionValue(0, &map);
    EXPECT_EQ(n.values, (std::vector<int32_t>{1, 7, 5, 9}));
    n.insertSectionValue(10, nullptr);  // clamped to the last index, default value
    EXPECT_EQ(n.values, (std::vector<int32_t>{1, 7, 5, 1, 9}));
    n.setSectionValue(2, &map);
    EXPECT_EQ(n.values[2], 7);

    n.values = {1, 5, 9};
    n.setValueByAnchor(100000000, 1, 3);  // every editable value: not the last for this movement
    EXPECT_EQ(n.values, (std::vector<int32_t>{3, 3, 9}));
    EXPECT_FALSE(n.addValueByAnchor(2, 1, 1));  // the last point is not editable
    EXPECT_TRUE(n.addValueByAnchor(1, 1, 1));
    EXPECT_EQ(n.values, (std::vector<int32_t>{3, 4, 9}));

    // A midpoint anchor on an item that keeps only start and end changes nothing.
    n.movement = movementNamed(L"直線移動");
    n.flags = EffectItemNumber::kIgnoreMidpoints;
    n.values = {1, 2};
    EXPECT_FALSE(n.addValueByAnchor(1, 2, 5));
    EXPECT_EQ(n.values, (std::vector<int32_t>{1, 2}));

    n.values.clear();
    EXPECT_EQ(failureOf([&] { n.clampValueIndex(0); }).rfind("item value index out of range.", 0), 0u);
}

TEST(NumberItem, IgnoreMidpointsRunsOverTheWholeObject) {
    NumberFixture f(0, 60, {20, 40});
    f.set("0.00,100.00,直線移動,4");
    EXPECT_DOUBLE_EQ(f.at(60), 100.0);
    EXPECT_DOUBLE_EQ(f.at(15), 25.0);
    EXPECT_DOUBLE_EQ(f.item.getSectionTime(f.context, 30), 0.5);
}

TEST(NumberItem, EasingCurve) {
    ItemList items;
    EffectItemNumber n(items, L"X", 0, -1000, 1000, 0.01);
    n.movement = EffectService::linearSpeed();
    n.curve = {0, 0, 0.1, 0.1, 0.5, 0.8, 0.1, 0.1};
    EXPECT_DOUBLE_EQ(n.applyEasingCurve(0.9), 0.8);  // beyond the last point: its y
    EXPECT_NEAR(n.applyEasingCurve(0.5), 0.8, 1e-6);
    n.curve = {1.0 / 3, 1.0 / 3, 1.0 / 3, 1.0 / 3};  // the identity curve
    EXPECT_NEAR(n.applyEasingCurve(0.3), 0.3, 1e-5);
    n.curve = {0.5, 0, 0.5, 0, 0};  // not groups of four
    EXPECT_DOUBLE_EQ(n.applyEasingCurve(0.3), 0.3);
    n.movement = EffectService::noMove();  // no time control: unchanged
    n.curve = {0.9, 0, 0.9, 0};
    EXPECT_DOUBLE_EQ(n.applyEasingCurve(0.3), 0.3);
}

TEST(NumberItem, CopyCompareClone) {
    ItemList items;
    EffectItemNumber a(items, L"X", 0, -1000, 1000, 0.01), b(items, L"X", 0, -1000, 1000, 0.01);
    a.fromString("0.00,10.00,ランダム移動,4|15");
    EXPECT_FALSE(a.equals(b));
    b.copyFrom(a);
    EXPECT_TRUE(a.equals(b));
    b.params[0] = std::nan("");
    a.params[0] = std::nan("");
    EXPECT_FALSE(a.equals(b));  // a NaN parameter is never equal
    auto copy = a.clone();
    EXPECT_EQ(items.size(), 2u);  // a clone belongs to no list
    EXPECT_EQ(copy->name, a.name);
    EXPECT_EQ(copy->toString(), a.toString());
    EXPECT_THROW(copy->copyFrom(*std::make_unique<EffectItemNumberGroup>(items, L"G",
                                                                        std::vector<EffectItemNumber*>{})),
                 std::exception);
}

TEST(Movement, LinearMove) {
    NumberFixture f(0, 60);
    f.set("0.00,100.00,直線移動,0");
    EXPECT_DOUBLE_EQ(f.at(30), 50.0);
    f.set("0.00,100.00,直線移動,1");
    EXPECT_DOUBLE_EQ(f.at(30), bezier(0, 0, 50, 100, 0.5));
    EXPECT_DOUBLE_EQ(f.at(30), 31.25);
}

TEST(Movement, LinearSpeed) {
    NumberFixture f(0, 100);
    f.set("10.00,50.00,直線移動(時間制御),0");
    EXPECT_DOUBLE_EQ(f.at(25), 20.0);

    // Three points: the middle one is reached after a third of the way (lengths 10 and 20).
    NumberFixture g(0, 90, {45});
    g.set("0.00,10.00,30.00,直線移動(時間制御),0");
    EXPECT_NEAR(g.at(30), 10.0, 1e-9);
    EXPECT_NEAR(g.at(60), 20.0, 1e-9);
    auto times = g.item.movement->getSectionTimes(*g.context.object, g.item);
    ASSERT_EQ(times.size(), 1u);
    EXPECT_NEAR(times[0], 1.0 / 3, 1e-12);
    g.at(60);
    EXPECT_EQ(g.item.movement->getSectionIndex(g.item, g.context.section), 1);
}

TEST(Movement, InterpolationMove) {
    NumberFixture f(0, 60, {30});
    f.set("7.00,7.00,7.00,補間移動,0");
    for (double t : {0.0, 10.0, 29.0, 30.0, 47.5, 60.0}) EXPECT_NEAR(f.at(t), 7.0, 1e-9);

    // Two points 0 and 100 over one section of 60 frames: extrapolated ends give the control
    // values 80/3 and 220/3; the time shape with equal neighbours is Bezier(0, 0.375, 0.625, 1).
    NumberFixture g(0, 60);
    g.set("0.00,100.00,補間移動,0");
    double s = bezier(0, 0.375, 0.625, 1, 0.25);
    EXPECT_NEAR(g.at(15), bezier(0, 80.0 / 3, 220.0 / 3, 100, s), 1e-9);
    EXPECT_NEAR(g.at(0), 0.0, 1e-12);
    EXPECT_NEAR(g.at(60), 100.0, 1e-9);
}

TEST(Movement, InterpolationSpeedPassesThroughItsPoints) {
    NumberFixture f(0, 100, {50});
    f.set("0.00,100.00,200.00,補間移動(時間制御),0");
    EXPECT_NEAR(f.at(0), 0.0, 1e-9);
    EXPECT_NEAR(f.at(50), 100.0, 1e-6);  // equal chords: the middle point at half the time
    EXPECT_NEAR(f.at(100), 200.0, 1e-9);
    auto times = f.item.movement->getSectionTimes(*f.context.object, f.item);
    ASSERT_EQ(times.size(), 1u);
    EXPECT_NEAR(times[0], 0.5, 1e-12);
}

// The speed movements measure their way in three coordinates: the item, then the next and the one
// after it in its linked group, wrapping round, so in a linked X/Y pair X measures (dx, dy, dx) and
// Y (dy, dx, dy), while an unlinked item measures (d, d, d). From (0,0) to (30,0) to (30,40) over 70
// frames, the straight movement passes each corner at its leg's share of that way.
TEST(Movement, LinkedCoordinatesTimeTheSpeedMovements) {
    // A coordinate at time fraction t along two legs of lengths a and b.
    auto along = [](double t, double a, double b, double from, double corner, double to) {
        const double c = a / (a + b);
        return t <= c ? from + (corner - from) * t / c : corner + (to - corner) * (t - c) / (1 - c);
    };
    const double t = 30.0 / 70;
    for (const char* movement : {"直線移動(時間制御)", "補間移動(時間制御)"}) {
        const bool straight = std::string(movement) == "直線移動(時間制御)";
        double x[2] = {};
        for (const uint8_t linked : {1, 0}) {
            SCOPED_TRACE(testing::Message() << movement << " linked=" << int(linked));
            NumberFixture f(0, 70, {35});
            EffectItemNumber y{f.items, L"Y", 0, -1000, 1000, 0.01};
            EffectItemNumberGroup group(f.items, L"Group", {&f.item, &y});
            group.linked = linked;
            f.set((std::string("0.00,30.00,30.00,") + movement + ",0").c_str());
            y.fromString(std::string("0.00,0.00,40.00,") + movement + ",0");
            ASSERT_EQ(&f.item.getLinkedItem(1), linked ? &y : &f.item);
            x[linked] = f.at(30);
            const double yAt = y.getValue(f.context);
            if (!straight) continue;
            if (linked) {
                EXPECT_NEAR(x[1], along(t, std::hypot(30.0, 0.0, 30.0), 40, 0, 30, 30), 1e-6);
                EXPECT_NEAR(yAt, along(t, 30, std::hypot(40.0, 0.0, 40.0), 0, 0, 40), 1e-6);
            } else {
                EXPECT_NEAR(x[0], 30 * t, 1e-6);  // all of X's way lies in the first leg
                EXPECT_NEAR(yAt, 40 * t, 1e-6);   // all of Y's in the second
            }
        }
        EXPECT_GT(std::abs(x[1] - x[0]), 1.0) << movement << ": linking changes the timing";
    }
}

TEST(Movement, RandomMoveIsDeterministic) {
    // An independent evaluation of the word arithmetic pins the generator.
    EXPECT_DOUBLE_EQ(randomValue(12345, 3, 0, 1), 0.30129745602607727);
    EXPECT_DOUBLE_EQ(randomValue(-7, -2, 10, 20), 10.984866246581078);

    NumberFixture f(10, 200);
    f.set("0.00,10.00,ランダム移動,4|15");
    f.context.layer = 2;
    double first = f.at(47.3);
    EXPECT_DOUBLE_EQ(f.at(47.3), first);
    for (double t : {10.0, 25.0, 40.0, 100.0}) {
        double v = f.at(t);  // whole multiples of the period from the start: R(k) itself
        EXPECT_GE(v, 0.0);
        EXPECT_LE(v, 10.0);
    }
    f.context.layer = 3;
    EXPECT_NE(f.at(47.3), first);
}

TEST(Movement, TeleportationAndSpeed) {
    NumberFixture f(0, 100, {50, 80});
    f.set("1.00,5.00,9.00,9.00,瞬間移動,0");
    EXPECT_DOUBLE_EQ(f.at(49), 1.0);
    EXPECT_DOUBLE_EQ(f.at(50), 5.0);
    EXPECT_FALSE(f.item.movement->isValueEditable(f.item, 3));
    EXPECT_TRUE(f.item.movement->isValueEditable(f.item, 2));

    NumberFixture g(100, 200, {50});
    g.set("10.00,2.00,移動量指定,4");
    EXPECT_DOUBLE_EQ(g.at(100), 10.0);
    EXPECT_DOUBLE_EQ(g.at(110), 30.0);
    EXPECT_FALSE(g.item.movement->isValueEditable(g.item, 1));
}

TEST(Movement, Table) {
    const char* names[] = {"移動無し", "再生範囲", "直線移動", "直線移動(時間制御)", "補間移動",
                           "補間移動(時間制御)", "ランダム移動", "瞬間移動", "移動量指定"};
    ASSERT_EQ(registry().movements().size(), 9u + 2u);  // and the installation's script movements
    std::vector<const MovementBase*> list;
    for (size_t i = 0; i < 9; ++i) {
        auto& define = registry().findMovement(System::fromUtf8(names[i]));
        EXPECT_EQ(define.order, int32_t(i)) << names[i];
        EXPECT_EQ(System::toUtf8(define.getName()), names[i]);
        list.push_back(define.movement.get());
        EXPECT_EQ(list[i]->hasAnchorPath(), i != 6);
    }
    EXPECT_EQ(list[0], EffectService::noMove());
    EXPECT_EQ(list[1], EffectService::movieRange());
    EXPECT_EQ(list[3], EffectService::linearSpeed());
    EXPECT_EQ(list[1]->inMenu, 0);
    EXPECT_EQ(list[3]->timeControl + list[5]->timeControl, 2);
    // The playback range is filed but not offered; the time-control movements are.
    auto menu = registry().getMovementMenuList();
    EXPECT_EQ(menu.size(), 8u + 2u);  // with the installation's script movements
    for (size_t i = 0; i + 1 < menu.size(); ++i) EXPECT_LT(menu[i]->order, menu[i + 1]->order);
    EXPECT_TRUE(std::none_of(menu.begin(), menu.end(), [&](auto* d) { return d->movement.get() == list[1]; }));
    EXPECT_NE(errorOf([] { registry().findMovement(L"無い"); }).find("not found movement."), std::string::npos);

    // Choosing a movement sets the item's flags from its settings.
    ItemList items;
    EffectItemNumber n(items, L"X", 0, -1000, 1000, 1);
    Edit::Object object;
    object.sections = {10, 20};
    n.movement = movementNamed(L"補間移動");
    n.resizeValues(4);
    n.updateMovement(object);
    EXPECT_EQ(n.flags, 3u);
    EXPECT_EQ(n.values.size(), 4u);
    n.movement = movementNamed(L"ランダム移動");
    n.updateMovement(object);
    EXPECT_EQ(n.flags, 4u);
    EXPECT_EQ(n.values.size(), 2u);
    EXPECT_EQ(n.params, std::vector<double>{15.0});
}
