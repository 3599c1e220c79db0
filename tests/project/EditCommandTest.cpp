// The edit commands on small scenes: what each does to the objects, and that one undo gives
// back the project file saved before, byte for byte (and redo the one saved after).
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <sstream>

#include "ProjectFixtures.h"
#include "core/EventService.h"
#include "core/FileName.h"
#include "core/LogCapture.h"
#include "core/ModalRecord.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "project/EditCommand.h"
#include "project/EditService.h"
#include "project/Group.h"
#include "project/Scene.h"
#include "project/UndoService.h"
#include "project/UpdateSection.h"
#include "core/BaseMenu.h"
#include "effects/object/OutputEffects.h"
#include "project/EffectManager.h"

using namespace Edit;
namespace Cmd = Edit::EditCommand;

namespace {

// The focus object is written with the project but is no part of an undo step.
inline std::string withoutFocus(std::string file) {
    // The 9 is the length of "focus=1" and its line end. The search starts from the front after an
    // erase, and the loop ends because the text gets 9 bytes shorter on each pass.
    for (size_t p; (p = file.find("focus=1\r\n")) != std::string::npos;) file.erase(p, 9);
    return file;
}

// Both frames belong to the object, so an object of a single frame has start equal to end, as in
// 100-100.
struct Placed {
    int32_t layer, start, end;
};

// Scripts the dialogs through the environment: "|" separates the answers of successive dialogs, a
// tab the fields of one dialog, and "*" leaves a field as it stands. An empty text makes the
// dialog count as cancelled.
void answerTexts(const wchar_t* texts) { _wputenv_s(L"KELVRA2_MODAL_TEXTS", texts); }

// Members are destroyed in reverse order, so the edit service goes first, while the undo and event
// services set up before it still exist. Keep that order when adding a member.
struct EditCommandFixture : ::testing::Test {
    LogCapture log;
    ModalRecord modal{L"edit_command_modal.txt"};
    System::Singleton<Event::EventService>::Holder events;
    System::Singleton<Undo::UndoService>::Holder undo;
    System::Singleton<EditService>::Holder edit;
    std::wstring file = System::FileName::expanded(L"%AppData%\\edit_command.kvp2");

    // The environment belongs to the whole process, so the scripted answers are dropped here; left
    // in place they would reach the dialogs of the next test.
    ~EditCommandFixture() override {
        answerTexts(L"");
        DeleteFileW(file.c_str());
    }
    Scene& scene() { return *edit->currentScene; }
    // The sections are offsets from start, not scene frames: 50 on an object that starts at 100 is
    // the boundary at frame 150. The list is refreshed at once so that the command under test
    // finds the new object in it.
    std::shared_ptr<Object> place(int32_t layer, int32_t start, int32_t end, std::vector<int32_t> sections = {}) {
        auto object = addObject(scene(), layer, start, end, std::move(sections));
        scene().refreshObjectList();
        return object;
    }
    void select(std::initializer_list<std::shared_ptr<Object>> objects) {
        for (const auto& o : objects) scene().selectObject(o);
    }
    // Looks the object up by its place in the layer at the time of the call, so the same index can
    // give another object after a split, paste or cut.
    std::shared_ptr<Object> at(int32_t layer, size_t index) { return scene().getLayerObjectList(layer).objects.at(index); }
    // "layer:start-end" of every object in layer order, "|boundaries" when it has sections.
    std::string layout() {
        // An object at 100-199 on layer 0 with a boundary 50 frames in reads "0:100-199|50", and
        // an empty scene gives an empty text. One string compares placement, order and boundaries
        // together.
        std::string text;
        for (int32_t layer = 0; layer < scene().layerCount(); ++layer)
            for (const auto& o : scene().getLayerObjectList(layer).objects) {
                text += (text.empty() ? "" : " ") + std::to_string(layer) + ":" + std::to_string(o->start) + "-" +
                        std::to_string(o->end);
                for (int32_t b : o->sections) text += "|" + std::to_string(b);
            }
        return text;
    }
    std::string saved() {
        // Goes through a real file, so two states count as equal when their project files are.
        // Reading in binary mode keeps the carriage returns that withoutFocus searches for.
        edit->project.saveProjectFile(file);
        std::ifstream in(file.c_str(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return withoutFocus(s.str());
    }
    // Runs the command; its one undo step gives back the file saved before, redo the one after.
    template <class F>
    void undoable(F command) {
        const std::string before = saved();
        // Held by reference, so the size check after the command sees the history as it is then,
        // not a copy from before.
        const Undo::UndoHistory& history = *undo->history();
        // A new step takes the place of the undone ones. With 3 steps of which 1 is undone this
        // gives 2, and the command has to bring the size to 3.
        const size_t steps = history.steps.size() - size_t(history.position);  // undone steps go
        command();
        const std::string after = saved();
        // If the command did nothing, the two comparisons below would pass without proving
        // anything. A failure here leaves this helper alone; the calling test goes on with its
        // next line.
        ASSERT_NE(after, before) << "the command changed nothing";
        ASSERT_EQ(history.steps.size(), steps + 1);
        undo->undo();
        EXPECT_EQ(saved(), before);
        // The redo leaves the command's result in the scene, so callers can check the layout after
        // this helper returns, or call undo themselves to get back to the start.
        undo->redo();
        EXPECT_EQ(saved(), after);
    }
};

}  // namespace

TEST_F(EditCommandFixture, CreateFitsBetweenNeighboursAndTakesTheFocus) {
    // A new object is 81 frames long here, 100 to 180. Between neighbours ending at 120 and
    // starting at 150 it is cut to 121-149. With a neighbour on the left alone it moves behind it
    // and keeps its length, 121 to 201.
    struct Case {
        std::vector<Placed> existing;
        int32_t frame;
        const char* layout;
    } cases[] = {
        {{}, 100, "0:100-180"},
        {{{0, 90, 120}, {0, 150, 200}}, 100, "0:90-120 0:121-149 0:150-200"},
        {{{0, 90, 120}}, 100, "0:90-120 0:121-201"},
    };
    for (const auto& c : cases) {
        // The cases share one scene, so it is emptied and its list refreshed before the neighbours
        // of the next case are placed.
        scene().clearAllLayers();
        scene().refreshObjectList();
        for (const auto& p : c.existing) place(p.layer, p.start, p.end);
        undoable([&] {
            Cmd::createObject(kTestInput, 0, c.frame);
            // Guards the dereference in the next line. Inside the lambda a failed assertion
            // returns from the lambda alone, and undoable still runs its own checks.
            ASSERT_TRUE(scene().focus);
            EXPECT_EQ(scene().focus->effects.at(0)->name, std::wstring(kTestInput));
        });
        EXPECT_EQ(layout(), c.layout);
    }
    EXPECT_TRUE(log.contains("] layer=0 frame=100"));  // "create object [<name>] ...", the name in ANSI
}

TEST_F(EditCommandFixture, SplitSkipsItsStartAndRegroupsTheParts) {
    // The two grouped objects span frame 50, while c begins exactly there, so a split at 50 would
    // leave it an empty left part.
    auto a = place(0, 0, 99), b = place(1, 0, 99), c = place(2, 50, 59);
    a->name = L"名前";
    auto group = std::make_shared<Group>();
    Group::setGroup(*a, group);
    Group::setGroup(*b, group);
    select({a, b, c});
    scene().focus = a;
    // The focus was on a, and after the split it has to be on the right part of a, the second
    // object of layer 0.
    undoable([&] {
        Cmd::splitObject(50);  // c starts at 50 and stays whole
        EXPECT_EQ(scene().focus, at(0, 1));
    });
    EXPECT_EQ(layout(), "0:0-49 0:50-99 1:0-49 1:50-99 2:50-59");
    // The left parts share one group and the right parts another, and neither is the group the
    // originals had. Moving one side therefore need not drag the other along.
    EXPECT_EQ(at(0, 0)->group, at(1, 0)->group);
    EXPECT_EQ(at(0, 1)->group, at(1, 1)->group);
    EXPECT_NE(at(0, 0)->group, at(0, 1)->group);
    EXPECT_NE(at(0, 0)->group, group);
    // The name given to a is not carried over to its left part.
    EXPECT_TRUE(at(0, 0)->name.empty());
    // The count is that of the targets, so it includes c, although c was not divided.
    EXPECT_TRUE(log.contains("split object num=3 frame=50"));

    // The undo brings back the original objects: a still points to its old group, and that group
    // again finds two members in the scene.
    undo->undo();
    EXPECT_EQ(a->group, group);
    EXPECT_EQ(group->getObjectList(scene()).size(), 2u);

    scene().clearAllLayers();
    scene().selection = {};
    auto last = place(0, 0, 9);
    scene().focus = last;
    // The split frame becomes the first frame of the right part. At the end frame 9 that leaves
    // 0-8 on the left and 9-9 on the right, the shortest part possible.
    Cmd::splitObject(9);  // at the end frame: a right part of one frame
    EXPECT_EQ(layout(), "0:0-8 0:9-9");
}

TEST_F(EditCommandFixture, SplitTellsEachPartOfAnInputWhereItCameFrom) {
    auto object = scene().createObject(kTestMovie, 0, 0, 99);
    scene().refreshObjectList();
    scene().focus = object;
    Cmd::splitObject(40);
    // Both halves are new objects with inputs of their own. Each input has to receive one split
    // event, naming its own half as the object and the undivided object as the source.
    for (size_t i : {0u, 1u}) {
        auto& seen = static_cast<TestMovieInput&>(*at(0, i)->effects[0]).events;
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].type, Effect::ItemEvent::kSplit);
        EXPECT_EQ(seen[0].object, at(0, i).get());
        EXPECT_EQ(seen[0].source, object.get());
    }
}

TEST_F(EditCommandFixture, PasteSlidesRightAndDuplicateSearchesAFreeLayer) {
    auto a = place(0, 0, 9), b = place(1, 5, 14);
    auto group = std::make_shared<Group>();
    Group::setGroup(*a, group);
    Group::setGroup(*b, group);
    a->name = L"名前";
    select({a, b});
    Cmd::copyObject();
    // Placed after the copy, so it is not on the clipboard and serves as the obstacle alone.
    place(3, 200, 300);
    // The uppermost copy lands on the cursor layer, and the others keep their distance: layers 0
    // and 1 become 2 and 3. At frame 250 the copy of b would lie at 255-264. The whole set moves
    // right until b starts at 301, a shift of 296, which puts a at 296-305.
    scene().cursorLayer = 2;
    scene().cursorFrame = 250;
    undoable([&] { Cmd::pasteObject(); });  // the copy of b on layer 3 would overlap 200..300
    EXPECT_EQ(layout(), "0:0-9 1:5-14 2:296-305 3:200-300 3:301-310");
    // The copies form a group among themselves, apart from the group of the objects they were
    // copied from.
    EXPECT_EQ(at(2, 0)->group, at(3, 1)->group);
    EXPECT_NE(at(2, 0)->group, group);
    EXPECT_TRUE(at(2, 0)->name.empty());
    EXPECT_TRUE(log.contains("paste object num=2"));

    // The duplicate keeps its frames and looks downwards for a layer free over 0-9. Layer 3 serves
    // in the first case; in the second the object at 5-6 blocks it, so the search goes on to layer
    // 4.
    struct Case {
        std::vector<Placed> existing;
        const char* layout;
    } cases[] = {
        {{}, "2:0-9 3:0-9"},
        {{{3, 5, 6}}, "2:0-9 3:5-6 4:0-9"},
    };
    for (const auto& c : cases) {
        scene().clearAllLayers();
        scene().selection = {};
        auto source = place(2, 0, 9);
        for (const auto& p : c.existing) place(p.layer, p.start, p.end);
        // Nothing is selected here, so the focus object is the target of the command.
        scene().focus = source;
        undoable([&] { Cmd::duplicateObject(); });
        EXPECT_EQ(layout(), c.layout);
    }
}

TEST_F(EditCommandFixture, DeleteRenameAndGroupAreOneStepEach) {
    auto a = place(0, 0, 9), b = place(1, 0, 9);
    select({a});
    Cmd::setGroup();  // one selected object: nothing
    EXPECT_FALSE(log.contains("set group"));
    // Adds to the selection made above, so a and b are now both selected and there is something to
    // group.
    select({b});
    undoable([&] { Cmd::setGroup(); });
    EXPECT_TRUE(a->group && a->group == b->group);
    undoable([&] { Cmd::clearGroup(); });
    EXPECT_FALSE(a->group);

    answerTexts(L"新しい名前");
    undoable([&] { Cmd::renameObject(a); });
    EXPECT_EQ(a->name, L"新しい名前");
    // Cancelling has to leave the name from the previous rename. The call stands outside undoable,
    // which would fail on a command that changes nothing.
    answerTexts(L"");  // cancel
    Cmd::renameObject(a);
    EXPECT_EQ(a->name, L"新しい名前");

    // Both objects are still selected from the grouping above, so one step removes the two of them
    // and empties the selection as well.
    undoable([&] { Cmd::deleteObject(); });
    EXPECT_EQ(layout(), "");
    EXPECT_TRUE(scene().selection.objects.empty());
}

TEST_F(EditCommandFixture, SeparateAudioPutsEachTrackOnTheNextFreeLayer) {
    auto video = scene().createObject(kTestMovie, 1, 0, 99);
    // The separation needs an object whose output carries video and audio together; this stops the
    // test early if the movie is created with another one.
    ASSERT_EQ(video->effects.at(1)->name, std::wstring(kMovieOutput));
    place(2, 50, 60);  // layer 2 is not free at 0..99
    // The movie fills 0-99 on layer 1. Layer 2 is taken at 50-60, so the audio of track 0 goes to
    // layer 3 and that of track 1 to layer 4.
    scene().focus = video;
    ASSERT_TRUE(Cmd::canSeparateAudioObject());
    undoable([&] { Cmd::separateAudioObject(); });
    EXPECT_EQ(layout(), "1:0-99 2:50-60 3:0-99 4:0-99");
    EXPECT_EQ(video->effects.at(1)->name, std::wstring(kVideoOutput));
    for (int32_t track : {0, 1}) {
        auto audio = at(3 + track, 0);
        EXPECT_EQ(audio->effects.at(1)->name, std::wstring(kAudioOutput));
        // The input of an audio object learns from its one event which track it stands for.
        // Without the track number the two copies of the movie input could not be told apart.
        auto& seen = static_cast<TestMovieInput&>(*audio->effects[0]).events;
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].type, Effect::ItemEvent::kSeparatedAudio);
        EXPECT_EQ(seen[0].track, track);
    }
    EXPECT_FALSE(Cmd::canSeparateAudioObject());  // its output is no longer video and audio
}

TEST_F(EditCommandFixture, CutsAndTrimsOfTheFrameRange) {
    // The range is 10 to 29, both included, 20 frames. A plain cut of 0-49 leaves 0-9 and 30-49;
    // with ripple the rest moves to 10-29. In "pieces" the object at 40 moves by 11 and not by 20,
    // because 5 frames (10-14) and 6 frames (20-25) were really taken out. A trim keeps the 20
    // frames inside the range, now at 0-19, and the clipboard gets the outer pieces. The clipboard
    // keeps the original frames.
    struct Case {
        const char* name;
        std::vector<Placed> objects;
        void (*command)();
        int32_t cursor;
        const char* layout;
        const char* clipboard;
        // A ripple cut takes the cursor along: from 40, behind the range, it goes back 20 frames
        // to 20, and from 15, inside the range, to its start at 10.
        int32_t cursorAfter;
    } cases[] = {
        {"range", {{0, 0, 49}}, [] { Cmd::cutObject(false); }, 40, "0:0-9 0:30-49", "0:10-29", 40},
        {"ripple", {{0, 0, 49}, {0, 60, 70}}, [] { Cmd::cutObject(true); }, 40, "0:0-9 0:10-29 0:40-50", "0:10-29", 20},
        {"ripple inside", {{0, 0, 49}}, [] { Cmd::cutObject(true); }, 15, "0:0-9 0:10-29", "0:10-29", 10},
        {"pieces", {{0, 0, 14}, {0, 20, 25}, {0, 40, 50}}, [] { Cmd::cutObject(true); }, 0, "0:0-9 0:29-39",
         "0:10-14 0:20-25", 0},
        {"trim", {{0, 0, 49}}, [] { Cmd::trimObject(); }, 0, "0:0-19", "0:0-9 0:30-49", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scene().clearAllLayers();
        std::shared_ptr<Object> first;
        for (const auto& p : c.objects) {
            auto o = place(p.layer, p.start, p.end);
            scene().selectObject(o);
            // The first object of a case gets the focus and the group, so at(0, 0) below is its
            // remaining piece.
            if (!first) first = o;
        }
        auto group = std::make_shared<Group>();
        Group::setGroup(*first, group);
        scene().focus = first;
        scene().cursorFrame = c.cursor;
        scene().frameRangeStart = 10;
        scene().frameRangeEnd = 29;
        const std::string before = saved();
        // Called directly and not through undoable, because the clipboard, the cursor and the
        // selection have to be read before the undo.
        c.command();
        EXPECT_EQ(layout(), c.layout);
        std::string clip;
        for (const auto& o : edit->copiedObjectList.objects)
            clip += (clip.empty() ? "" : " ") + std::to_string(o->layer) + ":" + std::to_string(o->start) + "-" +
                    std::to_string(o->end);
        EXPECT_EQ(clip, c.clipboard);
        EXPECT_EQ(scene().cursorFrame, c.cursorAfter);
        EXPECT_EQ(at(0, 0)->group, group);  // the kept pieces stay in the object's group
        EXPECT_TRUE(scene().selection.objects.empty());
        undo->undo();
        scene().cursorFrame = c.cursor;  // the cursor is no part of the undo step
        EXPECT_EQ(saved(), before);
        // Dropped so that the next case selects nothing but its own objects.
        scene().selection = {};
    }
}

TEST_F(EditCommandFixture, WholeCutRangeCutOfLockedLayersAndTrimOfInsideObjects) {
    auto a = place(0, 0, 9), b = place(0, 20, 29);
    select({a});
    // Without a range the selected object is removed whole. Its 10 frames close up, which moves b
    // from 20-29 to 10-19.
    undoable([&] { Cmd::cutObject(true); });  // no range: the whole object, later ones close up
    EXPECT_EQ(layout(), "0:10-19");
    EXPECT_TRUE(log.contains("cut object num=1"));

    place(1, 0, 40);
    scene().layerAt(1).layer->lock = 1;
    scene().frameRangeStart = 12;
    scene().frameRangeEnd = 14;
    // Takes 12-14 out of layer 0 and, without ripple, leaves the gap open. The object on layer 1
    // covers the same frames but keeps them because its layer is locked.
    undoable([&] { Cmd::cutSelectRange(false); });
    EXPECT_EQ(layout(), "0:10-11 0:15-19 1:0-40");

    auto inside = place(2, 15, 25);
    scene().frameRangeStart = 10;
    scene().frameRangeEnd = 29;
    // This object lies at 15-25, wholly inside the range 10-29, so there is nothing outside to
    // trim away and both ends stay.
    scene().focus = inside;
    Cmd::trimObject();
    EXPECT_EQ(inside->start, 15);
    EXPECT_EQ(inside->end, 25);
}

TEST_F(EditCommandFixture, AlignmentsStopAtNeighboursAndSections) {
    // Aligning to start 100 stops at 121, behind the neighbour that ends at 120. The start moved
    // 29 frames, so the boundaries 10 and 20 become 39 and 49 and stay at frames 160 and 170. A
    // boundary at frame 110 holds a later start at 109. Aligning the end to 50 would pass the
    // start at 100, so one frame remains; a boundary at 180 holds the end at 181.
    struct Case {
        const char* name;
        std::vector<Placed> objects;
        // May be shorter than the object list; objects past its end get no sections.
        std::vector<std::vector<int32_t>> sections;
        std::vector<int> selected;  // in this order: the last gives the reference layer
        void (*command)();
        // Moving to the start packs the layer from 0 on, and the unselected object between the two
        // selected ones moves too: 10, 5 and 10 frames give 0-9, 10-14 and 15-24. Even spacing
        // divides 10 frames by 3, with the spare frame going to the first. Removing a left gap of
        // 10 also takes the later object from 40 to 30.
        const char* layout;
    } cases[] = {
        {"start held by neighbour", {{0, 100, 300}, {1, 0, 120}, {1, 150, 200}}, {{}, {}, {10, 20}}, {2, 0},
         [] { Cmd::alignObjectStart(); }, "0:100-300 1:0-120 1:121-200|39|49"},
        {"start held by section", {{0, 150, 300}, {1, 100, 200}}, {{}, {10}}, {1, 0}, [] { Cmd::alignObjectStart(); },
         "0:150-300 1:109-200|1"},
        {"end one frame", {{0, 0, 50}, {1, 100, 200}}, {{}, {}}, {1, 0}, [] { Cmd::alignObjectEnd(); },
         "0:0-50 1:100-100"},
        {"end held by section", {{0, 0, 50}, {1, 100, 200}}, {{}, {80}}, {1, 0}, [] { Cmd::alignObjectEnd(); },
         "0:0-50 1:100-181|80"},
        {"move start packs", {{0, 0, 5}, {1, 10, 19}, {1, 25, 29}, {1, 40, 49}}, {}, {1, 3, 0},
         [] { Cmd::moveAlignObjectStart(); }, "0:0-5 1:0-9 1:10-14 1:15-24"},
        {"evenly", {{0, 0, 2}, {0, 3, 3}, {0, 9, 9}}, {}, {0, 1, 2}, [] { Cmd::changeObjectSpaceEvenly(); },
         "0:0-3 0:4-6 0:7-9"},
        {"left gap", {{0, 0, 9}, {0, 20, 29}, {0, 40, 49}}, {}, {1}, [] { Cmd::removeObjectLeftGap(); },
         "0:0-9 0:10-19 0:30-39"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scene().clearAllLayers();
        scene().selection = {};
        std::vector<std::shared_ptr<Object>> objects;
        for (size_t i = 0; i < c.objects.size(); ++i)
            objects.push_back(place(c.objects[i].layer, c.objects[i].start, c.objects[i].end,
                                    i < c.sections.size() ? c.sections[i] : std::vector<int32_t>{}));
        // Follows the order given in the case, not that of the layers, since the last object
        // selected decides what the others are aligned to.
        for (int i : c.selected) scene().selectObject(objects[size_t(i)]);
        undoable(c.command);
        EXPECT_EQ(layout(), c.layout);
    }
}

TEST_F(EditCommandFixture, InsertNullFrameMovesEveryLayerAndStretchesWithTheCheckBox) {
    place(0, 40, 60, {5, 15});
    place(1, 70, 80);
    scene().layerAt(1).layer->lock = 1;
    // Four dialogs take these answers in turn. The first inserts 10 frames at 50 and stretches the
    // object lying across it: 40-60 becomes 40-70, the boundary at 45 stays and the one at 55
    // moves to 65, offset 25. The second inserts 10 without stretching, so that object stays as it
    // is. Layer 1 moves both times although it is locked.
    answerTexts(L"*\t10\t1|*\t10\t0|*\t0|*\t2000000000");  // seconds kept, frames, stretch
    undoable([&] { Cmd::insertNullFrame(50); });
    EXPECT_EQ(layout(), "0:40-70|5|25 1:80-90");
    Cmd::insertNullFrame(50);
    EXPECT_EQ(layout(), "0:40-70|5|25 1:90-100");
    // Removes the entries of the two calls above, which would otherwise satisfy the search for the
    // log line.
    log.clear();
    Cmd::insertNullFrame(50);  // 0 frames: nothing, no log
    EXPECT_FALSE(log.contains("insert null frame"));
    // Starting at 500000000, this object would have to move to 2500000000, beyond the 32-bit limit
    // of 2147483647. The unchanged file afterwards shows that nothing was moved before the
    // exception.
    place(2, 500000000, 500000010);
    const std::string before = saved();
    EXPECT_THROW(Cmd::insertNullFrame(50), std::exception);  // frames would pass the 32-bit range
    EXPECT_EQ(saved(), before);
}

TEST_F(EditCommandFixture, SectionsAndLengthsFromTheDialog) {
    auto o = place(0, 100, 199);
    scene().focus = o;
    undoable([&] { Cmd::createSection(150); });
    EXPECT_EQ(layout(), "0:100-199|50");
    // A section goes only when the frame is exactly its boundary; 149 is one short of 150 and
    // changes nothing.
    Cmd::deleteSection(149);
    EXPECT_EQ(layout(), "0:100-199|50");
    undoable([&] { Cmd::deleteSection(150); });
    EXPECT_EQ(layout(), "0:100-199");
    Cmd::createSection(o, 150);
    // Limits the growth of o: the answer 200 would end it at 299, but it has to stop at 249.
    auto next = place(0, 250, 260);

    // A new length scales the boundary with the last offset, in whole frames: for 50 frames 50 *
    // 49 / 99 gives 24, for the 150 that fit 50 * 149 / 99 gives 75. An answer of 1 still leaves
    // three frames, 100-102. Changing the first section from 50 to 30 frames moves the end back by
    // the same 20, to 179.
    struct Case {
        const wchar_t* answer;
        bool section;
        const char* layout;
    } cases[] = {
        {L"*\t50", false, "0:100-149|24"},
        {L"*\t1", false, "0:100-102|1"},
        {L"*\t200", false, "0:100-249|75"},
        {L"*\t30", true, "0:100-179|30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        answerTexts(c.answer);
        undoable([&] { c.section ? Cmd::changeSectionLength(o, 0) : Cmd::changeObjectLength(); });
        // Cuts off the neighbour, so the expected texts describe o alone.
        EXPECT_EQ(layout().substr(0, layout().find(" 0:250")), c.layout);
        // Gives back 100-199 with its boundary at 50, from which the next case starts.
        undo->undo();
    }
    answerTexts(L"");  // cancel
    Cmd::changeObjectLength();
    EXPECT_EQ(modal.boxes().find("オブジェクトの長さを変更") != std::string::npos, true);
    EXPECT_EQ(layout(), "0:100-199|50 0:250-260");
    (void)next;
}

TEST_F(EditCommandFixture, SetEffectAtAReferenceOverTwinsAndRemoveIt) {
    // Writes one character per effect, "F" for a filter and "-" for anything else, so the shape of
    // a chain can be compared as text.
    auto filters = [](Object& o) {
        std::string names;
        for (const auto& e : o.effects) names += e->kind == Effect::kKindFilter ? "F" : "-";
        return names;
    };
    auto a = place(0, 0, 9), b = place(1, 0, 9), c = place(2, 0, 9);
    for (auto& o : {a, b}) {
        o->addEffectByName(kAllItems);
        o->addEffectByName(kTestFilter);
    }
    c->addEffectByName(kTestFilter);
    select({a, b, c});
    // Both a and b have the test filter at index 3, so b follows a. In c the same filter stands at
    // index 2, behind no other filter, and c is left alone although it is selected.
    const Effect::EffectBase* reference = a->effects[3].get();  // the test filter, a twin sits in b
    undoable([&] { Cmd::setEffect(a, kAllItems, reference, false); });
    EXPECT_EQ(filters(*a), "--FFF");
    EXPECT_EQ(a->effects[3]->name, std::wstring(kAllItems));
    EXPECT_EQ(filters(*b), "--FFF");
    EXPECT_EQ(filters(*c), "--F");

    undo->undo();
    // With the last argument true the new filter takes the place of the reference and the count
    // stays at 4. With false, above, it was put in front of it and the chain grew to 5.
    undoable([&] { Cmd::setEffect(a, kAllItems, reference, true); });
    EXPECT_EQ(a->effects[3]->name, std::wstring(kAllItems));
    EXPECT_EQ(a->effects.size(), 4u);
    EXPECT_EQ(b->effects.size(), 4u);

    undoable([&] { Cmd::removeEffect(c, c->effects[2]); });
    EXPECT_EQ(filters(*c), "--");
}

// A first entry goes only when it is a filter with a filter after it, which then leads the chain.
TEST_F(EditCommandFixture, RemovingTheFirstEntryTakesOnlyALeadingFilterFollowedByAFilter) {
    auto filters = scene().createObject(kTestFilter, 0, 0, 9);
    filters->addEffectByName(kAllItems);
    auto lone = scene().createObject(kTestFilter, 1, 0, 9);
    auto video = place(2, 0, 9);
    scene().refreshObjectList();
    // Keeps the second filter, so the check below can tell that this very instance moved to the
    // front and was not created anew.
    const auto second = filters->effects[1];
    undoable([&] { Cmd::removeEffect(filters, filters->effects[0]); });
    ASSERT_EQ(filters->effects.size(), 1u);
    EXPECT_EQ(filters->effects[0], second);
    Cmd::removeEffect(lone, lone->effects[0]);
    EXPECT_EQ(lone->effects.size(), 1u) << "no filter after it";
    Cmd::removeEffect(video, video->effects[0]);
    EXPECT_EQ(video->effects.size(), 2u) << "an input stays";
}

TEST_F(EditCommandFixture, EnableLockAndLayerFlags) {
    auto video = place(0, 0, 9);
    auto filterOnly = scene().createObject(kTestFilter, 1, 0, 9);
    filterOnly->addEffectByName(kAllItems);
    scene().refreshObjectList();
    // Disabling an object with an output marks its first entry alone; in an object made of filters
    // both filters are marked.
    undoable([&] { Cmd::setEnableObject({video, filterOnly}, false); });
    EXPECT_EQ(video->effects[0]->disable, 1);
    EXPECT_EQ(video->effects[1]->disable, 0);
    EXPECT_EQ(filterOnly->effects[0]->disable, 1);
    EXPECT_EQ(filterOnly->effects[1]->disable, 1);
    undoable([&] { Cmd::setLockClickObject(video, true); });  // no Ctrl: the clicked object alone
    EXPECT_EQ(video->effects[1]->displayLock, 1);
    EXPECT_EQ(filterOnly->effects[0]->displayLock, 0);

    // There are two layer records here, 0 and 1. A cursor layer beyond them makes the command work
    // on the last record, layer 1.
    scene().cursorLayer = 30;
    undoable([] { Cmd::toggleLayerLock(); });
    EXPECT_EQ(scene().layerAt(1).layer->lock, 1);  // the last layer record
    undoable([] { Cmd::toggleLayerHide(); });
    EXPECT_EQ(scene().layerAt(1).layer->hide, 1);
}

TEST_F(EditCommandFixture, CursorMovesBySectionsOfTheFocus) {
    scene().focus = place(0, 100, 199, {50});
    // The stops are the start 100, the boundary 150 and the end 199. Going forwards from 199 or
    // backwards from 100 stays put, and from outside the object the cursor goes to the nearer end.
    struct Case {
        bool next;
        int32_t from, to;
    } cases[] = {{true, 120, 150},  {true, 150, 199},  {true, 199, 199}, {true, 90, 100},
                 {false, 160, 150}, {false, 150, 100}, {false, 100, 100}, {false, 250, 199}};
    // Lies behind the focus object; from 199 the cursor must not go on to its start at 300.
    place(0, 300, 400);
    for (const auto& c : cases) {
        scene().cursorFrame = c.from;
        c.next ? Cmd::moveCursorNextSection() : Cmd::moveCursorPrevSection();
        EXPECT_EQ(scene().cursorFrame, c.to) << c.next << " from " << c.from;
    }
    answerTexts(L"*\t321");  // the frames field
    Cmd::moveCursorToTime();
    EXPECT_EQ(scene().cursorFrame, 321);
}

TEST_F(EditCommandFixture, ObjectMenuEntriesCarryOutTheirCommands) {
    auto a = place(0, 0, 9);
    edit->setFocusObject(a);
    // Builds the menus anew for each label, because greying depends on the focus, selection and
    // clipboard of the moment. The item points into the menu, so its command runs before the menu
    // goes out of scope.
    auto run = [&](const wchar_t* label) {
        Window::BaseMenu menu;
        edit->appendObjectEditMenu(menu);
        edit->appendObjectGroupMenu(menu);
        const auto* item = menu.find(label);
        ASSERT_TRUE(item && !item->greyed) << System::toUtf8(label);
        item->command();
    };
    run(L"複製");
    EXPECT_EQ(layout(), "0:0-9 1:0-9");
    run(L"コピー");
    scene().cursorLayer = 0;
    // Frame 5 on layer 0 is taken by the object at 0-9, so the pasted copy moves right to 10-19.
    scene().cursorFrame = 5;
    run(L"貼り付け");
    EXPECT_EQ(layout(), "0:0-9 0:10-19 1:0-9");
    run(L"切り取り");
    EXPECT_EQ(layout(), "0:10-19 1:0-9");
    edit->setFocusObject(at(0, 0));
    run(L"削除");
    EXPECT_EQ(layout(), "1:0-9");
}

namespace {

// The initialisers run in order after the base fixture is ready: the object is placed first, then
// the reference into its new effect is taken. That reference is good as long as the object keeps
// this effect.
struct MovementFixture : EditCommandFixture {
    std::shared_ptr<Object> object = place(0, 100, 199, {50});
    TestPosition& position = static_cast<TestPosition&>(*object->addEffectByName(kTestPosition));
    const Effect::MovementBase* random = Effect::EffectService::current().findMovement(L"ランダム移動").movement.get();

    size_t steps() const { return undo->history()->steps.size(); }
};

}  // namespace

TEST_F(MovementFixture, MovementSettingsReachEveryItemOfALinkedGroup) {
    struct Case {
        bool linked;
        std::vector<double> x, y;
    } cases[] = {{true, {30}, {30}}, {false, {30}, {15}}};
    for (const auto& c : cases) {
        // Both items start from 15 in each case. Changing x to 30 reaches y when the group is
        // linked and leaves y at 15 when it is not.
        position.position.linked = c.linked;
        for (auto* item : {&position.x, &position.y}) {
            item->setMovement(random);
            item->params = {15};
        }
        answerTexts(L"30");
        undoable([&] { Cmd::editMovementSettings(object, position.x); });
        EXPECT_EQ(position.x.params, c.x);
        EXPECT_EQ(position.y.params, c.y);
    }
    // The dialog is captioned with the movement's name; its one field shows the value.
    EXPECT_NE(modal.boxes().find(System::toUtf8(L"ランダム移動\t15")), std::string::npos) << modal.boxes();
    EXPECT_TRUE(log.contains("set movement settings layer=0 frame=100"));

    // Cancelled, or refused with the field's message (no number, a value out of range), the
    // dialog changes nothing.
    const size_t before = steps();
    for (const wchar_t* answer : {L"", L"abc", L"設定値=40", L"1e12", L"nan"}) {
        // Deletes the record of earlier dialogs, so the refusal found below belongs to the present
        // answer.
        DeleteFileW(modal.path.c_str());
        answerTexts(answer);
        Cmd::editMovementSettings(object, position.x);
        EXPECT_EQ(position.x.params, std::vector<double>{30}) << System::toUtf8(answer);
        if (*answer)
            EXPECT_NE(modal.boxes().find(System::toUtf8(L"refused\t値が不正です (-2147483648 - 2147483647)")),
                      std::string::npos)
                << modal.boxes();
    }
    EXPECT_EQ(steps(), before);

    // A field reads its number as far as the text is one: the rest is ignored.
    struct Typed {
        // "1,2" stops at the comma and gives 1, the spaces and the unit in " 20px " are passed
        // over, and in "-3.5e1x" the exponent still counts, giving -35.
        const wchar_t* answer;
        double value;
    } typed[] = {{L"1,2", 1}, {L" 20px ", 20}, {L"-3.5e1x", -35}};
    for (const Typed& t : typed) {
        answerTexts(t.answer);
        Cmd::editMovementSettings(object, position.x);
        EXPECT_EQ(position.x.params, std::vector<double>{t.value}) << System::toUtf8(t.answer);
    }
    // The three answers give three different values in a row, so each one records a step.
    EXPECT_EQ(steps(), before + 3);
}

TEST_F(MovementFixture, LinkingAGroupHandsTheItemsMovementToTheOthers) {
    position.position.linked = 0;
    position.x.setMovement(random);
    position.x.params = {40};
    position.x.resizeValues(3);
    for (int32_t i = 0; i < 3; ++i) position.x.setValue(10.0 * (i + 1), i);
    // Leaves y with a single value, so the three values found after linking must have come from x.
    position.y.resizeValues(1);
    undoable([&] { Cmd::toggleMovementGroup(object, position.position, position.x); });
    EXPECT_TRUE(position.position.linked);
    EXPECT_EQ(position.y.movement, random);
    EXPECT_EQ(position.y.params, std::vector<double>{40});
    EXPECT_EQ(position.y.values, position.x.values);
    EXPECT_EQ(position.y.values.size(), 3u);  // one per section point of the object

    // Unlinking only flips the flag.
    const auto values = position.y.values;
    undoable([&] { Cmd::toggleMovementGroup(object, position.position, position.y); });
    EXPECT_FALSE(position.position.linked);
    EXPECT_EQ(position.y.values, values);
}

TEST_F(EditCommandFixture, PreviewOptionsStayOutOfTheUndoHistory) {
    place(0, 0, 9);
    const size_t steps = undo->history()->steps.size();
    const std::string before = saved();
    // These four change how the preview is shown, not the project: the log lines are the visible
    // result, while the history and the saved file stay as they were.
    Cmd::setGridXY(true);
    Cmd::setCameraGrid(false);
    Cmd::setCameraFreeView(true);
    Cmd::setVisibleClippingObjectView(false);
    EXPECT_EQ(undo->history()->steps.size(), steps);
    EXPECT_EQ(saved(), before);
    for (const char* line : {"set xy grid enable=1", "set camera grid enable=0", "set camera free view enable=1",
                             "set visible clipping object enable=0"})
        EXPECT_TRUE(log.contains(line)) << line;
}

TEST_F(EditCommandFixture, TextEditingStartsForOneTextObjectOnly) {
    std::vector<Object*> edited;
    // The text window's answer: here the test input is the text object.
    UpdateSection::windowHooks().holdsText = [](const std::shared_ptr<Object>& o) {
        return std::wstring_view(o->effects[0]->name) == kTestInput;
    };
    // The hook is shared by the whole program and refers to a local vector, so it is taken out
    // again at the end of the test.
    UpdateSection::windowHooks().editText = [&](const std::shared_ptr<Object>& o) { edited.push_back(o.get()); };
    auto text = place(0, 0, 9), other = place(1, 0, 9);
    auto movie = scene().createEmptyObject(2, 0, 9);
    movie->effects = {Effect::EffectService::current().findEffect(kTestMovie).createInstance()};
    scene().refreshObjectList();

    select({text, other});
    Cmd::editObjectText();  // two targets
    EXPECT_TRUE(edited.empty());
    EXPECT_EQ(scene().selection.objects.size(), 2u);

    scene().selection = {};
    // The selection list and the marks on the objects are separate, so replacing the list alone
    // would leave both objects marked as selected.
    text->selected = other->selected = 0;
    select({movie});
    Cmd::editObjectText();  // no text to edit: only the selection goes
    EXPECT_TRUE(edited.empty());
    EXPECT_TRUE(scene().selection.objects.empty());

    select({text});
    Cmd::editObjectText();
    EXPECT_EQ(edited, std::vector<Object*>{text.get()});
    EXPECT_EQ(scene().focus, text);
    EXPECT_TRUE(scene().selection.objects.empty());

    // Without a text window nothing is edited.
    UpdateSection::windowHooks().holdsText = nullptr;
    edited.clear();
    select({other});
    Cmd::editObjectText();
    EXPECT_TRUE(edited.empty());
    UpdateSection::windowHooks().editText = nullptr;
}

TEST_F(EditCommandFixture, MediaKeysStepThePlacementOfTheFocusObject) {
    auto object = place(0, 100, 199, {50});
    // The output is exchanged before the reference below is taken, which would otherwise point
    // into the effect that is dropped.
    object->effects[1] = createEffectInstance(findEffectDefine(kVideoOutput));
    auto& output = static_cast<Effect::VideoOutput&>(*object->effects[1]);
    output.x.setMovement(linearMove());
    output.x.resizeValues(3);
    for (int32_t i = 0; i < 3; ++i) output.x.setValue(10.0 * i, i);
    output.zoom.setValue(9999.5, 0);
    edit->setFocusObject(object);
    // One key press adds the set distance times the direction: 1 turns 0, 10, 20 into 1, 11, 21,
    // and a distance of 10 with direction -1 gives -10. Zoom would reach 10000.5 and stops at
    // 10000.
    struct Case {
        std::function<void()> command;
        int32_t moveDelta;
        Effect::EffectItemNumber* item;
        std::vector<double> values;
    } cases[] = {
        {[] { Cmd::moveObjectMedia(1, 0); }, 1, &output.x, {1, 11, 21}},  // every section point
        {[] { Cmd::moveObjectMedia(0, -1); }, 10, &output.y, {-10}},
        {[] { Cmd::zoomObjectMedia(1); }, 1, &output.zoom, {10000}},  // clamped at the maximum
        {[] { Cmd::rotateObjectMedia(-1); }, 1, &output.rotationZ, {-1}},
    };
    for (const auto& c : cases) {
        edit->settings().mediaMoveDelta = c.moveDelta;
        undoable(c.command);
        std::vector<double> values;
        for (int32_t i = 0; i < int32_t(c.item->values.size()); ++i) values.push_back(c.item->valueAt(i));
        EXPECT_EQ(values, c.values) << System::toUtf8(c.item->name);
    }
    Cmd::zoomObjectMedia(1);  // already at the maximum
    EXPECT_EQ(output.zoom.valueAt(0), 10000);

    // Without a focus object, or one placed by no move effect, nothing is recorded.
    auto plain = place(1, 0, 9);
    const size_t steps = undo->history()->steps.size();
    const std::string before = saved();
    edit->setFocusObject(plain);
    Cmd::moveObjectMedia(1, 1);
    scene().focus = nullptr;
    Cmd::rotateObjectMedia(1);
    EXPECT_EQ(undo->history()->steps.size(), steps);
    EXPECT_EQ(saved(), before);
}
