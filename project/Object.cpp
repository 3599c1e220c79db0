/*
 * Keeps a timeline object's frames, its section boundaries and the point values of its effects in
 * step while the object is copied, split, joined, loaded and saved. Boundaries are offsets from
 * the first frame, and pointFrame turns them back into absolute frames for the rest of the section
 * code. Adding or removing a point changes the boundary list and the number items together, since
 * both are addressed by point index. Loading depends on order: the frames come first, then the
 * inner points, then the effects, whose items are fitted to the section count of that moment.
 */
#include "project/Object.h"

#include <algorithm>

#include "core/Exception.h"
#include "core/Text.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectSection.h"
#include "project/Group.h"

namespace Edit {
namespace {

uint64_t lastSerial = 0;  // written under the exclusive model lock only

Effect::IniSection toEffectSection(const System::IniFile::SectionRef& section) {
    Effect::IniSection body;
    for (const auto& [key, value] : section.values()) body.add(key, value.text);
    return body;
}

}  // namespace

// The increment comes first, so numbering starts at 1; copyTo does not transfer the serial, so a
// copy keeps the number it was built with.
Object::Object() : serial(++lastSerial) {}

// The group refers to its members by address, so the object has to take itself out before that
// address becomes invalid.
Object::~Object() {
    if (group) group->members.erase(this);
}

void Object::copyTo(Object& other) const {
    other.clipping = clipping;
    other.camera = camera;
    other.groupControl = groupControl;
    other.layer = layer;
    other.start = start;
    other.end = end;
    other.sections = sections;
    copyEffectsTo(other);
}

// With start 100, end 199 and sections {30, 60}, points 0 to 3 are frames 100, 130, 160 and 199.
// Indexes outside that range give start or end.
int32_t Object::pointFrame(int32_t point) const {
    if (point <= 0) return start;
    if (point > int32_t(sections.size())) return end;
    return start + sections[size_t(point - 1)];
}

// The last section is measured to the inclusive end frame itself: from point 160 to end 199 it is
// 39, not 40.
int32_t Object::sectionLength(int32_t section) const { return pointFrame(section + 1) - pointFrame(section); }

// upper_bound makes a frame that lies on a boundary belong to the section starting there: with
// start 100 and sections {30, 60}, frame 130 gives 1 and frame 129 gives 0. Frames before start
// give 0, frames past the end the last section.
int32_t Object::findSectionIndex(int32_t frame) const {
    return int32_t(std::upper_bound(sections.begin(), sections.end(), frame - start) - sections.begin());
}

// The point must fall strictly between two existing points, so start, end, an existing boundary
// and frames outside the object are all refused.
bool Object::canAddSectionAtFrame(int32_t frame) const {
    int32_t section = findSectionIndex(frame);
    int32_t offset = frame - pointFrame(section);
    return offset > 0 && offset < sectionLength(section);
}

// Searches as insertSectionPoint does, from the frame's section onwards: a section of length 1 has
// no frame between its two points.
bool Object::canInsertSectionPoint(int32_t frame) const {
    for (int32_t i = findSectionIndex(frame), n = int32_t(sections.size()); i <= n; ++i)
        if (sectionLength(i) >= 2) return true;
    return false;
}

// The requested frame is only a wish; it is moved inside the section that gets divided. For an
// object 100..109 without boundaries, a request for frame 100 becomes 101 and is stored as offset
// 1, while a request for 109 becomes 108. Callers that need the exact frame must ask
// canAddSectionAtFrame first.
int32_t Object::insertSectionPoint(int32_t frame, const ValueMap* values) {
    const int32_t n = int32_t(sections.size());
    int32_t i = findSectionIndex(frame);
    while (i <= n && sectionLength(i) < 2) ++i;
    if (i > n) return n + 1;
    const int32_t p = pointFrame(i);
    const int32_t q = p + sectionLength(i);
    if (p >= frame) frame = p + 1;
    sections.insert(sections.begin() + i, std::min(frame, q - 1) - start);
    // Item values are inserted at the index of the divided section, right after the boundary, so
    // that both lists stay aligned.
    forEachNumberItem([&](Effect::EffectItemNumber& item) { item.insertSectionValue(i, values); });
    return i;
}

// Points 0 and n + 1 are the object's own ends and cannot be removed, so such a request does
// nothing. Items whose movement has a valueCount of zero or more, or that ignore midpoints, keep
// their values as they are.
void Object::removeSectionPoint(int32_t point) {
    if (point < 1 || point > int32_t(sections.size())) return;
    sections.erase(sections.begin() + (point - 1));
    forEachNumberItem([&](Effect::EffectItemNumber& item) {
        if (item.movement->valueCount >= 0 || (item.flags & Effect::EffectItemNumber::kIgnoreMidpoints)) return;
        item.values.erase(item.values.begin() + item.clampValueIndex(point));
    });
}

// Both halves start as full copies and are then cut down. The values at the cut are taken while
// the points are still complete, the left half's at frame - 1 and the right half's at frame, and
// become its new end and start values.
bool Object::splitAt(int32_t frame, Object& left, Object& right, Scene* scene) const {
    if (frame <= start || frame > end) return false;
    copyTo(left);
    copyTo(right);
    // These pointers own nothing: the aliasing constructor with an empty owner lets the caller's
    // objects be passed as shared_ptr without ever being deleted through it.
    std::shared_ptr<Object> leftRef(std::shared_ptr<Object>(), &left), rightRef(std::shared_ptr<Object>(), &right);
    ValueMap leftValues = getItemValuesAtFrame(scene, leftRef, frame - 1, false);
    ValueMap rightValues = getItemValuesAtFrame(scene, rightRef, frame, false);
    const int32_t n = int32_t(sections.size());
    left.forEachNumberItem([&](Effect::EffectItemNumber& item) { item.setSectionValue(n + 1, &leftValues); });
    right.forEachNumberItem([&](Effect::EffectItemNumber& item) { item.setSectionValue(0, &rightValues); });
    // Runs from the last point down so that removals do not shift the indexes still to come. A
    // point on a half's new first or last frame goes too: splitting 0..99 with points 30 and 60 at
    // frame 60 leaves 30 in the left half and none in the right.
    for (int32_t k = n; k >= 1; --k) {
        const int32_t d = start + sections[size_t(k - 1)];
        if (d >= frame - 1) left.removeSectionPoint(k);
        if (d <= frame) right.removeSectionPoint(k);
    }
    left.end = frame - 1;
    right.start = frame;
    // Offsets must count from the new first frame: with start 0 and a cut at 50, the boundary 60
    // becomes 10.
    for (int32_t& b : right.sections) b += start - frame;
    return true;
}

// Joining 0..49 with 50..99 gives 0..99 with a new point at 50 that carries the earlier object's
// end values; this object supplies the new end values. Both sets are read before anything changes,
// because moving the end also changes what the end point means.
bool Object::joinInto(Object& previous) const {
    if (previous.layer != layer || previous.end + 1 != start) return false;
    ValueMap endValues = getItemValuesAtSection(*this, sectionCount(), &previous);
    ValueMap previousEnd = previous.getItemValuesAtSection(previous, previous.sectionCount(), nullptr);
    previous.end = end;
    previous.insertSectionPoint(start, &previousEnd);
    // Counted after the insertion, which may have added a point; this is the index of the end
    // point.
    const int32_t last = int32_t(previous.sections.size()) + 1;
    previous.forEachNumberItem([&](Effect::EffectItemNumber& item) { item.setSectionValue(last, &endValues); });
    return true;
}

std::string Object::getFrameListText() const {
    std::string text = std::to_string(start);
    for (int32_t b : sections) text += "," + std::to_string(start + b);
    return text + "," + std::to_string(end);
}

void Object::saveFrameList(System::IniFile::Save& writer) const { writer.writeValue("frame", getFrameListText()); }

// The defaults here must match the values saveIniFile leaves out, or a saved object would load
// with different flags.
void Object::loadIniFile(const System::IniFile::SectionRef& section) {
    groupControl = section.findValue("group.control").toIntOr(1) != 0;
    camera = section.findValue("camera").toIntOr(1) != 0;
    clipping = section.findValue("clipping").toIntOr(0) != 0;
    name = section.findValue("name").toStringOr(L"");
}

void Object::saveIniFile(System::IniFile::Save& writer) const {
    if (!groupControl) writer.writeValue("group.control", "0");
    if (!camera) writer.writeValue("camera", "0");
    if (clipping) writer.writeValue("clipping", "1");
    if (!name.empty()) writer.writeValue("name", std::wstring_view(name));
}

// Start and end must be set already, since each frame is checked against them. A repeated frame
// throws too, because the first one has already become a point; points added before the throw
// stay.
void Object::addSectionFrames(const std::vector<int32_t>& frames, size_t first, size_t last, int32_t shift) {
    for (size_t k = first; k < last; ++k) {
        const int32_t frame = frames[k] + shift;
        if (!canAddSectionAtFrame(frame))
            throw System::makeException("Edit::Object::addSectionFrames", "invalid frame number list.");
        insertSectionPoint(frame, nullptr);
    }
}

void Object::loadEffectIniFile(System::IniFile& file, const std::string& sectionName) {
    int n = 0;
    for (;; ++n) {
        System::IniFile::SectionRef section = file.getIndexedSection(sectionName, n);
        if (!section.exists()) break;
        std::wstring effectName = section.getValue("effect.name").toString();
        EffectPtr effect = setEffectByDefine(findEffectDefine(effectName));
        effect->loadIniSectionParameter(toEffectSection(section));
        setNumberItemsSection(effect->items, sectionCount());
    }
    if (n == 0) throw System::makeException("Edit::Object::loadEffectIniFile", "no effect defined.");
}

// The lookup result is dropped on purpose: the call is made for the exception it throws on an
// unknown name.
void Object::checkEffectSections(System::IniFile& file, const std::string& sectionName) {
    int n = 0;
    for (;; ++n) {
        System::IniFile::SectionRef section = file.getIndexedSection(sectionName, n);
        if (!section.exists()) break;
        findEffectDefine(section.getValue("effect.name").toString());
    }
    if (n == 0) throw System::makeException("Edit::Object::loadEffectAliasFile", "no effect defined.");
}

void Object::loadEffectAliasFile(System::IniFile& file, const std::string& sectionName,
                                 const Effect::EffectBase* before) {
    checkEffectSections(file, sectionName);
    const std::vector<EffectPtr> previous = effects;  // a value that fails to read puts the chain back
    try {
        for (int n = 0;; ++n) {
            System::IniFile::SectionRef section = file.getIndexedSection(sectionName, n);
            if (!section.exists()) break;
            EffectPtr effect = setEffectByDefine(findEffectDefine(section.getValue("effect.name").toString()));
            effect->loadIniSectionParameter(toEffectSection(section));
            setNumberItemsSection(effect->items, sectionCount());
            if (before) moveLastEffectToTop(effect.get(), before);
        }
    } catch (...) {
        effects = previous;
        throw;
    }
}

// Sections are numbered from 0 without gaps because the loaders stop at the first missing number.
void Object::saveEffectIniFile(System::IniFile::Save& writer, const std::string& sectionName) const {
    for (size_t i = 0; i < effects.size(); ++i) {
        writer.writeSection(sectionName + "." + std::to_string(i));
        Effect::IniSection body;
        effects[i]->saveIniSectionParameter(body);
        for (const auto& [key, value] : body.lines) writer.writeValue(key, std::string_view(value));
    }
}

std::vector<int32_t> parseFrameList(const std::string& text) {
    std::vector<int32_t> frames;
    if (text.empty()) return frames;
    for (const std::string& entry : System::splitComma(text)) frames.push_back(Effect::parseInt(entry));
    return frames;
}

}  // namespace Edit
