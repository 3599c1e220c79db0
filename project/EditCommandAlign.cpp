// Lining up, packing and spreading the selected objects on their layers, closing gaps and
// inserting empty frames: objects move and change length, none is created or deleted.
#include <algorithm>
#include <climits>
#include <map>

#include "core/Log.h"
#include "project/EditCommand.h"
#include "project/EditCommandFrame.h"
#include "project/EditService.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "project/UndoService.h"
#include "project/FrameLengthDialog.h"

namespace Edit::EditCommand {
namespace {

constexpr uint32_t kMoveFlags = kPanelSection | kObjectLists | kObjectChanged | kTimeControl;

// The first and last frame of the selected objects of every layer that holds one.
using SpanRecord = std::map<int32_t, Span>;

SpanRecord selectionSpans(const Scene& scene) {
    SpanRecord spans;
    for (const auto& o : scene.selection.objects) {
        auto [it, added] = spans.try_emplace(o->layer, Span{o->start, o->end});
        if (!added) it->second = {std::min(it->second.from, o->start), std::max(it->second.to, o->end)};
    }
    return spans;
}

struct Reference {
    int32_t layer;
    Span span;
};

// Falls back to the layer of the last selected object. Needs a non-empty selection and an entry
// for the layer in spans, since at() throws on a missing key.
Reference referenceOf(const Scene& scene, const SpanRecord& spans, const ObjectPtr& clicked) {
    const int32_t layer = clicked && clicked->selected ? clicked->layer : scene.selection.objects.back()->layer;
    return {layer, spans.at(layer)};
}

// Relies on lowerBoundObject giving the first object that ends at or after frame; the start test
// turns down one lying wholly after it, so a frame in a gap gives null.
ObjectPtr objectCovering(const Scene& scene, int32_t layer, int32_t frame) {
    ObjectPtr o = scene.getLayerObjectList(layer).lowerBoundObject(frame);
    return o && o->start <= frame ? o : nullptr;
}

// Moves the start alone; section boundaries keep their frames.
void setStart(Scene& scene, Object& o, int32_t start) {
    // Boundaries are offsets from the start, so they take the opposite shift, while o.start still
    // holds the old value. With start 10 and boundary 5 (frame 15), a new start of 7 gives 8,
    // still frame 15.
    for (int32_t& b : o.sections) b += o.start - start;
    o.start = start;
    scene.markObjectChanged(o);
}

void setEnd(Scene& scene, Object& o, int32_t end) {
    o.end = end;
    scene.markObjectChanged(o);
}

int32_t limitEarlierStart(const Scene& scene, const Object& o, int32_t start) {
    ObjectPtr p = scene.getLayerObjectList(o.layer).previousObject(o);
    return p && p->end >= start ? p->end + 1 : start;
}

void logAlign(const char* name, const char* text, const Reference& ref) {
    System::Log::info((std::string("Edit::EditCommand::") + name).c_str(), text, ref.layer, ref.span.from, ref.span.to);
}

// Runs `change` on the section for every layer of the selection spans; nothing without a selection.
template <class F>
void alignCommand(const char* name, const char* text, const ObjectPtr& clicked, F change) {
    const Scene& scene = currentScene();
    if (scene.selection.objects.empty()) return;
    // Spans and reference are taken once, before the first change, so all layers are measured
    // against the state the command found.
    SpanRecord spans = selectionSpans(scene);
    Reference ref = referenceOf(scene, spans, clicked);
    logAlign(name, text, ref);
    CommandSection section(kMoveFlags);
    for (const auto& [layer, span] : spans) change(section, *section.scene, layer, span, ref);
    section.close();
}

// Moves objs by d, held back by the neighbours before the first and after the last.
void moveHeldBack(Scene& scene, const std::vector<ObjectPtr>& objs, int32_t d) {
    // objs must be non-empty, in frame order and on one layer. The block keeps its inner spacing,
    // so testing its two outer ends is enough.
    const LayerObjectList& list = scene.getLayerObjectList(objs.front()->layer);
    const Object& first = *objs.front();
    const Object& last = *objs.back();
    if (d < 0) {
        ObjectPtr p = list.previousObject(first);
        // With the neighbour ending at 9, first starting at 20 and d = -15, the block would start
        // at 5; d becomes -10 and it starts at 10.
        if (p && p->end >= first.start + d) d = p->end - first.start + 1;
    } else if (d > 0) {
        ObjectPtr n = list.lowerBoundObject(last.end + 1);
        if (n && n->start <= int64_t(last.end) + d) d = n->start - last.end - 1;
    }
    if (d == 0) return;
    for (const auto& o : objs) shiftObject(scene, *o, d);
}

}  // namespace

// Fits a wished start to the room there is, without moving anything. An earlier start stops behind
// the left neighbour; a later one leaves a frame before the first boundary, or one frame in all
// without boundaries. Start 10 and first boundary 5 turn a wish of 20 into 14.
int32_t limitObjectStart(const Object& o, int32_t start) {
    if (start == o.start) return start;
    if (start < o.start) return limitEarlierStart(currentScene(), o, start);
    const int32_t limit = o.sections.empty() ? o.end + 1 : o.start + o.sections.front();
    return start >= limit ? limit - 1 : start;
}

// A later end stops one frame short of the next object. An earlier one stops at the start or, with
// boundaries, one frame past the last: start 10 and last boundary 20 (frame 30) turn a wish of 25
// into 31.
int32_t limitObjectEnd(const Object& o, int32_t end) {
    if (end == o.end) return end;
    if (end > o.end) {
        ObjectPtr n = currentScene().getLayerObjectList(o.layer).lowerBoundObject(o.end + 1);
        return n && end >= n->start ? n->start - 1 : end;
    }
    const int32_t c = o.sections.empty() ? o.start : o.start + o.sections.back();
    if (c >= end) return o.sections.empty() ? c : c + 1;
    return end;
}

// Changes one object per layer, the one covering the first selected frame. Its end and boundaries
// stay put, so its length changes, and the limits may stop it short of the reference start.
void alignObjectStart(const ObjectPtr& clicked) {
    alignCommand("alignObjectStart", "align object start layer=%d start=%d end=%d", clicked,
                 [](CommandSection& section, Scene& scene, int32_t layer, Span span, const Reference& ref) {
                     if (layer == ref.layer) return;
                     ObjectPtr o = objectCovering(scene, layer, span.from);
                     if (!o || o->start == ref.span.from) return;
                     const int32_t start = limitObjectStart(*o, ref.span.from);
                     section.undo.pushObjectUpdate(o);
                     setStart(scene, *o, start);
                 });
}

// Mirror of alignObjectStart: the object covering the last selected frame keeps its start and gets
// a new end.
void alignObjectEnd(const ObjectPtr& clicked) {
    alignCommand("alignObjectEnd", "align object end layer=%d start=%d end=%d", clicked,
                 [](CommandSection& section, Scene& scene, int32_t layer, Span span, const Reference& ref) {
                     if (layer == ref.layer) return;
                     ObjectPtr o = objectCovering(scene, layer, span.to);
                     if (!o || o->end == ref.span.to) return;
                     const int32_t end = limitObjectEnd(*o, ref.span.to);
                     section.undo.pushObjectUpdate(o);
                     setEnd(scene, *o, end);
                 });
}

void alignObjectStartEnd(const ObjectPtr& clicked) {
    alignCommand("alignObjectStartEnd", "align object start end layer=%d start=%d end=%d", clicked,
                 [](CommandSection& section, Scene& scene, int32_t layer, Span span, const Reference& ref) {
                     if (layer == ref.layer) return;
                     ObjectPtr o = objectCovering(scene, layer, span.from);
                     if (!o) return;
                     section.undo.pushObjectUpdate(o);
                     auto end = [&] {
                         const int32_t e = limitObjectEnd(*o, ref.span.to);
                         if (e != o->end) setEnd(scene, *o, e);
                     };
                     // The edge that makes room moves first, as each limit depends on the other
                     // edge. Without boundaries or near neighbours, 10..20 with reference 50..80
                     // gets end 80, then start 50; start first would be held at 20. For 50..80
                     // with reference 10..20 the start goes first, or the end would be held at 50.
                     if (ref.span.from < o->start) {
                         const int32_t s = limitEarlierStart(scene, *o, ref.span.from);
                         if (s != o->start) setStart(scene, *o, s);
                         end();
                     } else {
                         end();
                         const int32_t s = limitObjectStart(*o, ref.span.from);
                         if (s != o->start) setStart(scene, *o, s);
                     }
                 });
}

// Packs the row from the left, then moves it as one block: 10..19, 25..34 and 50..59 become
// 10..19, 20..29 and 30..39 before the move. Objects are taken by frame range without a test for
// selected, and the reference layer is packed too.
void moveAlignObjectStart(const ObjectPtr& clicked) {
    alignCommand("moveAlignObjectStart", "move align object start layer=%d start=%d end=%d", clicked,
                 [](CommandSection& section, Scene& scene, int32_t layer, Span span, const Reference& ref) {
                     auto objs = scene.getLayerObjectList(layer).getObjectsInRange(span.from, span.to);
                     if (objs.empty()) return;
                     int32_t x = objs.front()->start;
                     for (const auto& o : objs) {
                         section.undo.pushObjectUpdate(o);
                         shiftObject(scene, *o, x - o->start);
                         x = o->end + 1;
                     }
                     moveHeldBack(scene, objs, ref.span.from - objs.front()->start);
                 });
}

void moveAlignObjectEnd(const ObjectPtr& clicked) {
    alignCommand("moveAlignObjectEnd", "move align object end layer=%d start=%d end=%d", clicked,
                 [](CommandSection& section, Scene& scene, int32_t layer, Span span, const Reference& ref) {
                     auto objs = scene.getLayerObjectList(layer).getObjectsInRange(span.from, span.to);
                     if (objs.empty()) return;
                     int32_t x = objs.back()->end;
                     // Runs from the last object back, so that its end is the fixed point: 10..19,
                     // 25..34 and 50..59 become 30..39, 40..49 and 50..59.
                     for (auto it = objs.rbegin(); it != objs.rend(); ++it) {
                         section.undo.pushObjectUpdate(*it);
                         shiftObject(scene, **it, x - (*it)->end);
                         x = (*it)->start - 1;
                     }
                     moveHeldBack(scene, objs, ref.span.to - objs.back()->end);
                 });
}

void changeObjectSpaceEvenly() {
    Scene& scene = currentScene();
    if (scene.selection.objects.empty()) return;
    SpanRecord spans = selectionSpans(scene);
    System::Log::info("Edit::EditCommand::changeObjectSpaceEvenly", "change object space evenly");
    CommandSection section(kMoveFlags);
    for (const auto& [layer, span] : spans) {
        auto objs = scene.getLayerObjectList(layer).getObjectsInRange(span.from, span.to);
        if (objs.empty()) continue;
        std::vector<int64_t> lengths;
        // The least length an object may get: one frame, or its boundaries plus two, so three
        // boundaries ask for 5 frames.
        for (const auto& o : objs) lengths.push_back(o->sections.empty() ? 1 : int64_t(o->sections.size()) + 2);
        const int64_t total = int64_t(span.to) - span.from + 1;
        int64_t sum = 0;
        for (int64_t n : lengths) sum += n;
        // Raises the shortest lengths by one frame a round until they fill the span. A finished
        // round leaves no length below i, so a step adds one frame and sum cannot jump past total.
        // Three plain objects in 10 frames go 1,1,1, then 2,2,2, 3,3,3 and 4,3,3; minimums of
        // 5,1,1 end as 5,3,2.
        for (int64_t i = 2; sum < total; ++i)
            for (size_t k = 0; k < lengths.size() && sum < total; ++k)
                if (lengths[k] < i) sum += i - lengths[k], lengths[k] = i;
        if (sum > total) break;
        // sum equals total here, so the objects touch and the last one ends on span.to.
        int32_t x = span.from;
        for (size_t k = 0; k < objs.size(); ++k) {
            section.undo.pushObjectUpdate(objs[k]);
            scene.updateObjectFrameSection(*objs[k], x, x + int32_t(lengths[k]) - 1);
            x += int32_t(lengths[k]);
        }
    }
    section.close();
}

void removeObjectLeftGap() {
    std::vector<ObjectPtr> targets = targetObjects();
    if (targets.empty()) return;
    System::Log::info("Edit::EditCommand::removeObjectLeftGap", "remove left gap num=%d", int(targets.size()));
    CommandSection section(kMoveFlags);
    LayerSpans gaps;
    for (const auto& o : targets) {
        ObjectPtr p = section.scene->getLayerObjectList(o->layer).previousObject(*o);
        // Without an object on the left the gap begins at frame 0. A neighbour ending at 9 and a
        // start at 15 give 10..14.
        const int32_t from = p ? p->end + 1 : 0;
        if (from < o->start) gaps[o->layer].push_back({from, o->start - 1});
    }
    clearSelection(*section.scene);
    closeGaps(section, gaps);
    section.close();
}

// Moves what follows the spans left by the frames those spans hold. They may come in any order but
// must not overlap, or shared frames would count twice.
void closeGaps(UpdateSection& section, LayerSpans& spans) {
    Scene& scene = *section.scene;
    auto& undo = undoService();
    for (auto& [layer, list] : spans) {
        if (list.empty()) continue;
        std::sort(list.begin(), list.end(), [](const Span& a, const Span& b) { return a.from < b.from; });
        const LayerObjectList& record = scene.getLayerObjectList(layer);
        std::vector<ObjectPtr> behind(record.objects.begin() + ptrdiff_t(record.lowerBound(list.front().to)),
                                      record.objects.end());
        int64_t d = -(int64_t(list.front().to) - list.front().from + 1);
        size_t next = 1;
        for (const auto& o : behind) {
            // o->end is still the old frame here, so it can be compared with the spans. With gaps
            // 10..14 and 30..34, an object at 15..29 moves by -5 and one at 35..40 by -10, to
            // 25..30.
            for (; next < list.size() && list[next].to < o->end; ++next) d -= int64_t(list[next].to) - list[next].from + 1;
            undo.pushObjectUpdate(o);
            shiftObject(scene, *o, int32_t(d));
        }
    }
}

void closeObjectListGaps(UpdateSection& section, const std::vector<ObjectPtr>& objects) {
    // Removed objects are merely marked until a refresh; it comes first so that closeGaps does not
    // find and shift them.
    section.scene->refreshObjectList();
    LayerSpans spans;
    for (const auto& o : objects) spans[o->layer].push_back({o->start, o->end});
    closeGaps(section, spans);
}

void insertNullFrame(int32_t frame) {
    Scene& scene = currentScene();
    Dialog::FrameLengthDialog dialog;
    dialog.videoRate = scene.videoRate;
    dialog.videoScale = scene.videoScale;
    dialog.checkLabel = L"基準フレーム上のオブジェクトを伸長する";
    dialog.checked = true;
    if (!dialog.show(L"空のフレームを挿入") || dialog.frames == 0) return;
    const int32_t length = dialog.frames;
    // Throws on overflow before the section opens, so a refused insert has changed nothing.
    checkedFrame(int64_t(scene.lastFrame) + length, "Edit::EditCommand::insertNullFrame");
    System::Log::info("Edit::EditCommand::insertNullFrame", "insert null frame length=%d", length);
    CommandSection section(kMoveFlags);
    for (int32_t layer = 0; layer <= scene.lastLayer; ++layer)
        for (const auto& o : scene.getLayerObjectList(layer).objects)
            if (o->start >= frame) {
                section.undo.pushObjectUpdate(o);
                shiftObject(scene, *o, length);
            }
    if (dialog.checked) {
        for (int32_t layer = 0; layer <= scene.lastLayer; ++layer) {
            ObjectPtr o = objectCovering(scene, layer, frame);
            // An object that began at frame was moved by the loop above and must not be stretched
            // too.
            if (!o || o->start >= frame) continue;
            section.undo.pushObjectUpdate(o);
            // Offsets are compared as frames: with frame 20 and length 5, an object at 10..30 with
            // boundaries 5 and 12 gets boundaries 5 and 17 and end 35.
            for (int32_t& b : o->sections)
                if (o->start + b >= frame) b += length;
            setEnd(scene, *o, o->end + length);
        }
    }
    section.close();
}

}  // namespace Edit::EditCommand
