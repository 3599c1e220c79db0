// Times the edit commands on a scene of 100 layers of 200 objects: a split across every layer,
// a ripple cut of a frame range, a paste of what it cut, a duplicate of one full layer and the
// undo of each, and prints one line with the milliseconds of each.
#include <objbase.h>
#include <windows.h>

#include <cstdio>
#include <exception>
#include <string>

#include "core/EventService.h"
#include "core/FileName.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "effect/EffectService.h"
#include "project/EditCommand.h"
#include "project/EditService.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "project/UndoService.h"

namespace {

// Object i of a layer covers frames i * 15 to i * 15 + 9, so 5 free frames follow it. The last
// one, i = 199, covers 2985 to 2994. The frame numbers in main rest on these values, so change
// them together.
constexpr int kLayers = 100, kObjects = 200, kLength = 10, kStep = 15;
constexpr wchar_t kInput[] = L"bench input";

// A bare video input that overrides only create, so the scene can be filled without a media file.
class BenchInput : public Effect::EffectBase {
public:
    BenchInput() : EffectBase(kInput, Effect::kKindInput, Effect::kMediaVideo) {}
    std::shared_ptr<EffectBase> create() const override { return std::make_shared<BenchInput>(); }
};

// Milliseconds from the performance counter. Both values become double before the division, so
// parts of a millisecond survive: 25,000 ticks at 10,000,000 a second give 2.5.
double now() {
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return double(counter.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

template <class F>
double timed(F f) {
    const double start = now();
    f();
    return now() - start;
}

void fillScene(Edit::Scene& scene) {
    scene.clearAllLayers();
    for (int layer = 0; layer < kLayers; ++layer)
        for (int i = 0; i < kObjects; ++i) scene.createObject(kInput, layer, i * kStep, i * kStep + kLength - 1);
    // Once after all 20,000 objects, not once for each.
    scene.refreshObjectList();
}

void selectAt(Edit::Scene& scene, int frame) {
    // Selects at most one object a layer. The start test turns down an object that begins after
    // the frame, as happens when the frame lies in a gap.
    for (int layer = 0; layer < kLayers; ++layer)
        if (auto o = scene.getLayerObjectList(layer).lowerBoundObject(frame); o && o->start <= frame)
            scene.selectObject(o);
}

}  // namespace

int main() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    namespace Cmd = Edit::EditCommand;
    try {
        System::FileName::initializeVariableList();
        System::Singleton<Setting::SettingService>::acquire();
        System::Singleton<Event::EventService>::acquire();
        System::Singleton<Effect::EffectService>::acquire();
        System::Singleton<Undo::UndoService>::acquire();
        System::Singleton<Edit::EditService>::acquire();
        {
            // Comes before fillScene, which creates its objects by this effect's name.
            Effect::EffectService::current().registerEffect<BenchInput>();
            auto& edit = *System::Singleton<Edit::EditService>::instance();
            auto& undo = *System::Singleton<Undo::UndoService>::instance();
            Edit::Scene& scene = *edit.currentScene;
            fillScene(scene);
            double undoMs = 0;
            // There are four undos below, so adding a quarter of each leaves their mean in undoMs.
            // Another undone() call needs a new divisor.
            auto undone = [&] { undoMs += timed([&] { undo.undo(); }) / 4; };

            // Object 100 covers 1500 to 1509, so frame 1505 cuts through its middle. Selecting
            // stays outside the timed call.
            selectAt(scene, 1500 + 5);
            const double split = timed([] { Cmd::splitObject(1500 + 5); });
            undone();

            // The range starts in the gap before object 67 (1005) and ends inside object 73 (1095
            // to 1104).
            scene.frameRangeStart = 1000, scene.frameRangeEnd = 1099;
            const double ripple = timed([] { Cmd::cutSelectRange(true); });
            // Frame 3100 is past the last object's end at 2994, so the paste lands on free frames.
            scene.cursorLayer = 0, scene.cursorFrame = 3100;
            const double paste = timed([] { Cmd::pasteObject(); });
            // Newest first: the paste, then the cut, so the duplicate starts from the full layer
            // again.
            undone();
            undone();

            for (const auto& o : scene.getLayerObjectList(kLayers / 2).objects) scene.selectObject(o);
            const double duplicate = timed([] { Cmd::duplicateObject(); });
            undone();
            std::printf("bench-edit layers=%d objects=%d split=%.2fms ripple-cut=%.2fms paste=%.2fms "
                        "duplicate=%.2fms undo=%.2fms\n",
                        kLayers, kLayers * kObjects, split, ripple, paste, duplicate, undoMs);
        }
        // Released in the reverse of the order they were acquired, after the block holding the
        // references into them has ended.
        System::Singleton<Edit::EditService>::release();
        System::Singleton<Undo::UndoService>::release();
        System::Singleton<Effect::EffectService>::release();
        System::Singleton<Event::EventService>::release();
        System::Singleton<Setting::SettingService>::release();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench-edit failed: %s\n", e.what());
        return 1;
    }
    CoUninitialize();
    return 0;
}
