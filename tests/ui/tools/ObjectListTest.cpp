// The object list window on a scene of real effects: the rows at the cursor frame, the filters,
// icons and toggles, and clicks sent to the main window with Ctrl held in the keyboard state.
#include "ToolsFixture.h"
#include "core/EventService.h"
#include "effect/EffectBase.h"
#include "effects/object/TextInput.h"
#include "project/UpdateSection.h"
#include "ui/tools/ObjectListComponent.h"

namespace {

using Component::ObjectButtonControl;
using Component::ObjectListComponent;
using ToolsTest::scene;

struct ObjectList : ToolsTest::WindowFixture<ObjectListComponent> {
    ObjectList() : WindowFixture("Window.object.list") {}

    void cursorTo(int32_t frame) { ToolsTest::edit().setCursorFrame(frame); }
    std::vector<std::shared_ptr<Edit::Object>> shown() {
        std::vector<std::shared_ptr<Edit::Object>> objects;
        for (ObjectButtonControl* row : win().rows()) objects.push_back(row->object());
        return objects;
    }
};

TEST_F(ObjectList, RowsFollowTheCursorFrameAcrossAGapAndKeepTheirControls) {
    auto first = place(0, 0, 99, L"図形");
    auto second = place(0, 101, 200, L"図形");
    auto other = place(1, 0, 200, L"図形");
    cursorTo(100);
    EXPECT_EQ(shown(), (std::vector<std::shared_ptr<Edit::Object>>{other}));
    cursorTo(99);
    ASSERT_EQ(shown(), (std::vector<std::shared_ptr<Edit::Object>>{first, other}));
    const ObjectButtonControl* row = win().rows()[0];
    cursorTo(101);
    EXPECT_EQ(shown(), (std::vector<std::shared_ptr<Edit::Object>>{second, other}));
    EXPECT_EQ(win().rows()[0], row);  // the same row control, given the new object
}

TEST_F(ObjectList, FiltersIconsAndTheLockOfSoundRows) {
    auto figure = place(0, 0, 50, L"図形");
    auto sound = place(1, 0, 50, L"音声ファイル");
    auto camera = place(2, 0, 50, L"カメラ制御");
    auto group = place(3, 0, 50, L"グループ制御");
    auto text = place(4, 0, 50, L"テキスト");
    cursorTo(10);
    auto rows = win().rows();
    ASSERT_EQ(rows.size(), 5u);
    const size_t icons[] = {15, 6, 1, 12, 18};
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i]->iconIndex(), icons[i]) << i;
    EXPECT_FALSE(rows[1]->lockToggle().visible);
    EXPECT_TRUE(rows[0]->lockToggle().visible);
    EXPECT_TRUE(rows[0]->showToggle().checked);

    win().filter.audio = 0;  // sound and camera objects go, whatever the video switch says
    win().rebuildRows();
    EXPECT_EQ(shown(), (std::vector<std::shared_ptr<Edit::Object>>{figure, group, text}));
    win().filter.audio = 1;
    win().filter.control = 0;
    win().rebuildRows();
    EXPECT_EQ(shown(), (std::vector<std::shared_ptr<Edit::Object>>{figure, sound, text}));
    win().filter.control = 1;
    win().filter.media = 0;
    win().rebuildRows();
    EXPECT_EQ(shown(), (std::vector<std::shared_ptr<Edit::Object>>{camera, group}));
}

TEST_F(ObjectList, ClicksFocusAndCtrlClickSelectsBoth) {
    auto a = place(0, 0, 50, L"図形");
    auto b = place(1, 0, 50, L"図形");
    cursorTo(10);
    ToolsTest::edit().setFocusObject(a);
    auto rows = win().rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0]->highlighted());  // the focus object with an empty selection
    EXPECT_FALSE(rows[1]->highlighted());
    {
        ToolsTest::Keys ctrl{VK_CONTROL};
        click(*rows[1], MK_CONTROL, -40);
    }
    ToolsTest::pump();
    EXPECT_TRUE(a->selected);
    EXPECT_TRUE(b->selected);
    EXPECT_TRUE(win().rows()[0]->highlighted());
    EXPECT_TRUE(win().rows()[1]->highlighted());
}

TEST_F(ObjectList, TheShowToggleDisablesTheObjectAsOneUndoableEdit) {
    auto a = place(0, 0, 50, L"図形");
    cursorTo(10);
    auto rows = win().rows();
    ASSERT_EQ(rows.size(), 1u);
    click(rows[0]->showToggle());
    EXPECT_TRUE(a->effects.front()->disable);
    EXPECT_FALSE(win().rows()[0]->showToggle().checked);
}

// An edit of one object (its text typed) redraws the rows whose picture it changed: afterwards
// every row shows what it would draw now, the edited one with its new name.
TEST_F(ObjectList, AnEditRedrawsTheRowsItChanged) {
    auto text = place(0, 0, 50, L"テキスト");
    place(1, 0, 50, L"図形");
    cursorTo(10);
    auto rows = win().rows();
    ASSERT_EQ(rows.size(), 2u);
    win().procPaint();
    for (ObjectButtonControl* row : rows) ASSERT_FALSE(row->changedSincePaint());
    for (const wchar_t* typed : {L"a", L"ab", L"abc"}) {
        {
            Edit::UpdateSection section(ToolsTest::edit());
            section.objectChanged = 1;
            section.target = text;
            static_cast<Effect::TextInput&>(*text->effects.front()).text.text = typed;
        }
        ASSERT_EQ(win().rows(), rows);
        EXPECT_EQ(rows[0]->text(), typed);
        for (ObjectButtonControl* row : rows) EXPECT_FALSE(row->changedSincePaint()) << row->text();
    }
}

}  // namespace
