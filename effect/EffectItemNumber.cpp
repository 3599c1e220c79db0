/*
 * Keeps an animated number as integers in units of 1 / scale and turns them into a real value at a
 * given time. A read works out which section of the object the time falls in and passes that, with
 * the item itself, to the movement, which computes the result from the values, parameters and
 * curve. The movement's valueCount and the kIgnoreMidpoints flag together decide how many values
 * there should be, so both must be set before the list is resized. The text form holds the same
 * state and is read back in that order. A group ties several such items together through pointers
 * in both directions.
 */
#include "effect/EffectItemNumber.h"

#include <algorithm>
#include <cmath>

#include "core/Exception.h"
#include "core/Hash.h"
#include "core/Text.h"
#include "effect/CurveMath.h"
#include "effect/EffectBase.h"
#include "effect/EffectService.h"
#include "project/ProjectConvert.h"

namespace Effect {
namespace {

constexpr int32_t kEverySection = 100000000;

// Empty fields are kept and an empty text gives one empty part, so parts[0] exists for every
// input: "1,2," gives "1", "2" and "". The parts are views into the text and must not outlive it.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t begin = 0;
    for (;;) {
        size_t at = text.find(separator, begin);
        parts.push_back(text.substr(begin, at == std::string_view::npos ? std::string_view::npos : at - begin));
        if (at == std::string_view::npos) return parts;
        begin = at + 1;
    }
}

// Takes 64 bits so that callers can add or scale first and narrow only after the limits are
// applied.
int32_t clampInt(int64_t v, int32_t low, int32_t high) { return int32_t(v > high ? high : v < low ? low : v); }

bool sameList(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i])) return false;  // a NaN is never equal
    return true;
}

std::string joinNumbers(const std::vector<double>& list) {
    std::string text;
    for (size_t i = 0; i < list.size(); ++i) {
        if (i) text += ',';
        text += formatDouble(list[i]);
    }
    return text;
}

// Strips trailing zeros: 100 becomes 10, then 1, and passes; 20 stops at 2 and fails, as does 0.
bool isPowerOfTen(int32_t v) {
    while (v >= 10 && v % 10 == 0) v /= 10;
    return v == 1;
}

}  // namespace

int32_t nearestInt(double x) { return int32_t(std::llround(x)); }

// Everything is stored in steps: with a step of 0.01, a maximum of 100 becomes 10000 and the scale
// 100. setMovement is left to the body because it may fill the list with defaultValue.
EffectItemNumber::EffectItemNumber(ItemList& owner, std::wstring name, double defaultValue, double minimum,
                                   double maximum, double step, uint8_t type)
    : EffectItem(owner, type, std::move(name)),
      defaultValue(nearestInt(defaultValue / step)),
      minimum(nearestInt(minimum / step)),
      maximum(nearestInt(maximum / step)),
      scale(nearestInt(1.0 / step)) {
    setMovement(EffectService::noMove());
}

// The group pointer, control settings and extraMovements stay as they are, since they tie the item
// to its own effect. The movement is shared by address, not duplicated.
void EffectItemNumber::copyFrom(const EffectItem& other) {
    const auto& o = other.to<EffectItemNumber>();
    values = o.values;
    defaultValue = o.defaultValue;
    minimum = o.minimum;
    maximum = o.maximum;
    scale = o.scale;
    movement = o.movement;
    curve = o.curve;
    params = o.params;
    flags = o.flags;
}

bool EffectItemNumber::equals(const EffectItem& other) const {
    const auto& o = other.to<EffectItemNumber>();
    return values == o.values && sameList(curve, o.curve) && sameList(params, o.params) &&
           defaultValue == o.defaultValue && minimum == o.minimum && maximum == o.maximum && scale == o.scale &&
           movement == o.movement && flags == o.flags;
}

// Unlike copyFrom, the copy constructor takes the group pointer too. The clone is not among that
// group's items, so getLinkedItem on it returns the clone itself.
std::unique_ptr<EffectItem> EffectItemNumber::clone() const {
    return std::unique_ptr<EffectItem>(new EffectItemNumber(*this));
}

std::string EffectItemNumber::valueText(int32_t index) const {
    const int32_t v = values[clampValueIndex(index)];
    if (!isPowerOfTen(scale)) return formatDouble(double(v) / scale);  // reads back to the same units
    // The decimals are placed by moving digits, without floating point. At scale 100, -5 is padded
    // from "5" to "005", gets its point as "0.05" and then its sign, "-0.05"; 12345 gives
    // "123.45".
    int digits = 0;
    for (int32_t s = scale; s >= 10; s /= 10) ++digits;
    std::string text = std::to_string(std::llabs(int64_t(v)));
    if (digits > 0) {
        if (int(text.size()) <= digits) text.insert(0, size_t(digits - int(text.size()) + 1), '0');
        text.insert(text.size() - size_t(digits), 1, '.');
    }
    if (v < 0) text.insert(0, 1, '-');
    return text;
}

// Without movement the text is one value, such as "1.50"; otherwise it is every value, the
// movement name and the flags, such as "0.00,100.00,name,0". Parameters and curve follow, each
// after a bar and only if not empty, so a single barred part may be either one.
std::string EffectItemNumber::toString() const {
    std::string text;
    if (movement == EffectService::noMove()) {
        text = valueText(0);
    } else {
        for (size_t i = 0; i < values.size(); ++i) text += valueText(int32_t(i)) + ",";
        text += System::toUtf8(movement->name) + "," + std::to_string(flags);
    }
    if (!params.empty()) text.append(1, '|').append(joinNumbers(params));
    if (!curve.empty()) text.append(1, '|').append(joinNumbers(curve));
    return text;
}

void EffectItemNumber::fromString(std::string_view text) {
    std::vector<std::string_view> parts = split(text, '|');
    std::vector<std::string_view> fields = split(parts[0], ',');
    const size_t n = fields.size();
    if (n < 2) {
        movement = EffectService::noMove();
        curve.clear();
        flags = 0;
        resizeValues(1);
        setValue(parseDouble(text), 0);
    } else if (n == 2) {
        // A moving item needs at least one value besides its name and flags, so two fields fit
        // neither form.
        throw System::makeException("Effect::EffectItemNumber::fromString", "invalid effect parameter.");
    } else {
        movement = EffectService::current().findMovement(System::fromUtf8(fields[n - 2])).movement.get();
        curve.clear();
        params.clear();
        // Movement and flags are both in place before resizeValues, because targetCount reads
        // them.
        flags = uint32_t(parseInt(fields[n - 1]));
        resizeValues(int32_t(n - 2));
        // The list may now be shorter than the text, for instance when the movement fixes its
        // count; setValue ignores the surplus indexes.
        for (size_t i = 0; i + 2 < n; ++i) setValue(parseDouble(fields[i]), int32_t(i));
    }
    if (parts.size() >= 2) {
        size_t next = 1;
        // Whether the movement has parameters tells what the first barred part is: if it has, that
        // part is the parameters and the curve comes second, else the curve comes first.
        if (!movement->paramDefaults.empty()) {
            for (auto field : split(parts[1], ',')) params.push_back(parseDouble(field));
            next = 2;
        }
        if (movement->timeControl && next < parts.size())
            for (auto field : split(parts[next], ',')) curve.push_back(parseDouble(field));
    }
}

// Unconverted text has its track mode rewritten first, so that both kinds go through the one
// parser.
void EffectItemNumber::fromTboParameter(std::string_view text, std::string_view, const wchar_t*, bool converted) {
    if (converted) fromString(text);
    else fromString(Edit::ProjectConvert::convertTrackMode(text));
}

std::shared_ptr<Component::EffectItemBaseControl> EffectItemNumber::createControl(
    const std::shared_ptr<EffectBase>& effect, Component::EffectSetting& panel) {
    if (!hasControl) return {};
    return EffectItem::createControl(effect, panel);  // the number control comes with the setting window
}

double EffectItemNumber::valueWithSection(const Render::RenderObject& context,
                                          const Render::SectionTime& section) const {
    return movement->getValue(*this, section, context);
}

double EffectItemNumber::getValue(const Render::RenderObject& context) const {
    // The context's section is used as it stands unless midpoints are to be ignored; then the
    // section has to be worked out again over the whole object.
    if (!(flags & kIgnoreMidpoints) || !context.object) return valueWithSection(context, context.section);
    return getValueAtTime(context, context.time);
}

double EffectItemNumber::getValueAtFrame(const Render::RenderObject& context, int32_t frame) const {
    if (flags & kIgnoreMidpoints) return getValueAtTime(context, double(frame));
    Render::SectionTime section;
    if (context.object) Render::RenderObject::setSectionTime(section, *context.object, frame, double(frame));
    return valueWithSection(context, section);
}

double EffectItemNumber::getValueAtTime(const Render::RenderObject& context, double time) const {
    Render::SectionTime section;
    if (context.object) {
        const Edit::Object& object = *context.object;
        if (flags & kIgnoreMidpoints) {
            // The object counts as a single section. For frames 100 to 200, time 150 gives offset
            // 50, length 100 and ratio 0.5. The length has no + 1, so the ratio reaches 1 on the
            // end frame, and the minimum of 1 avoids dividing by zero for a one-frame object.
            section.index = 0;
            section.count = 1;
            section.offset = time - object.start;
            section.length = std::max(object.end - object.start, 1);
            section.ratio = section.offset / section.length;
        } else {
            Render::RenderObject::setSectionTime(section, object, int32_t(time), time);
        }
    }
    return valueWithSection(context, section);
}

// The whole part is the section and the fraction the way through it: offset 15 of 30 in section 1
// gives 1.5. With midpoints ignored the object runs from 0 to 1.
double EffectItemNumber::getSectionTime(const Render::RenderObject& context, double time) const {
    if (!context.object) return 0.0;
    const Edit::Object& object = *context.object;
    if (flags & kIgnoreMidpoints) return (time - object.start) / std::max(object.end - object.start, 1);
    Render::SectionTime section;
    Render::RenderObject::setSectionTime(section, object, int32_t(time), time);
    return section.index + section.offset / section.length;
}

// Rounds to the nearest step, then limits: at scale 100, 1.234 is stored as 123. An index outside
// the list does nothing, which fromString relies on.
void EffectItemNumber::setValue(double x, int32_t index) {
    if (index < 0 || index >= int32_t(values.size())) return;
    values[size_t(index)] = clampInt(std::llround(scale * x), minimum, maximum);
}

// True only if the stored integer changed. A value already at its limit gives false, and so does a
// delta under half a step, such as 0.004 at scale 100.
bool EffectItemNumber::addValue(double delta, int32_t index) {
    if (index < 0 || index >= int32_t(values.size())) return false;
    int32_t& stored = values[size_t(index)];
    int32_t v = clampInt(int64_t(stored) + std::llround(scale * delta), minimum, maximum);
    if (v == stored) return false;
    stored = v;
    return true;
}

bool EffectItemNumber::addValueToAll(double delta) {
    bool changed = false;
    for (int32_t i = 0; i < int32_t(values.size()); ++i)
        if (movement->isValueEditable(*this, i)) changed |= addValue(delta, i);
    return changed;
}

// With 2 midpoints the points are 0 to 3. Four values map point 2 to index 2; two values give -1
// for it, while point 3 still maps to index 1. A single value serves every point.
int32_t EffectItemNumber::anchorIndex(int32_t sectionNumber, int32_t midpointCount) const {
    const int32_t count = int32_t(values.size());
    if (count < 2 || sectionNumber <= 0) return 0;
    if (sectionNumber >= midpointCount + 1) return count - 1;
    if (count == midpointCount + 2) return sectionNumber;
    return -1;
}

void EffectItemNumber::setValueByAnchor(int32_t sectionNumber, int32_t midpointCount, double x) {
    if (sectionNumber == kEverySection) {
        for (int32_t i = 0; i < int32_t(values.size()); ++i)
            if (movement->isValueEditable(*this, i)) setValue(x, i);
        return;
    }
    int32_t index = anchorIndex(sectionNumber, midpointCount);
    if (index >= 0 && movement->isValueEditable(*this, index)) setValue(x, index);
}

bool EffectItemNumber::addValueByAnchor(int32_t sectionNumber, int32_t midpointCount, double delta) {
    if (sectionNumber == kEverySection) return addValueToAll(delta);
    int32_t index = anchorIndex(sectionNumber, midpointCount);
    return index >= 0 && movement->isValueEditable(*this, index) && addValue(delta, index);
}

// Does nothing unless the movement keeps one value per point, marked by a negative valueCount. The
// position is limited to the last index, so the new value goes in front of the end value: {0, 100}
// split in section 0 becomes {0, v, 100}. A map entry supplies the value and, unless its index is
// -1, the place.
void EffectItemNumber::insertSectionValue(int32_t sectionIndex, const ValueMap* map) {
    if (movement->valueCount >= 0 || (flags & kIgnoreMidpoints)) return;
    int32_t position = clampValueIndex(sectionIndex + 1);
    int32_t value = defaultValue;
    if (map) {
        if (auto it = map->find(this); it != map->end()) {
            value = nearestInt(scale * it->second.value);
            if (it->second.index != -1) position = clampValueIndex(it->second.index + 1);
        }
    }
    values.insert(values.begin() + position, value);
}

// Overwrites instead of inserting; an item the map does not mention goes back to its default.
void EffectItemNumber::setSectionValue(int32_t index, const ValueMap* map) {
    if (movement->valueCount >= 0 || (flags & kIgnoreMidpoints)) return;
    int32_t position = clampValueIndex(index);
    int32_t value = defaultValue;
    if (map) {
        if (auto it = map->find(this); it != map->end()) value = nearestInt(scale * it->second.value);
    }
    values[size_t(position)] = value;
}

int32_t EffectItemNumber::clampValueIndex(int32_t index) const {
    if (values.empty())
        throw System::makeException("Effect::EffectItemNumber::clampValueIndex", "item value index out of range.");
    if (index <= 0) return 0;
    return std::min(index, int32_t(values.size()) - 1);
}

// Here the list is cut or extended at its end, with defaultValue as filler. A negative valueCount
// leaves it alone, so the caller must then use resizeValues with the number of points.
void EffectItemNumber::setMovement(const MovementBase* newMovement) {
    movement = newMovement;
    if (movement->valueCount >= 0) values.resize(size_t(movement->valueCount), defaultValue);
}

int32_t EffectItemNumber::targetCount(int32_t pointCount) const {
    if (movement->valueCount >= 0) return movement->valueCount;
    return (flags & kIgnoreMidpoints) ? 2 : pointCount;
}

void EffectItemNumber::resizeValues(int32_t pointCount) {
    // The floor of 1 means the loop below runs only with two or more values, so end() - 2 is
    // valid. It removes the last but one each time, keeping the end value: {1, 2, 3, 9} cut to two
    // becomes {1, 9}.
    const size_t target = size_t(std::max(targetCount(pointCount), 1));
    while (values.size() > target) values.erase(values.end() - 2);
    // The list needs one element before back() can be repeated to fill it: {1, 9} grown to four
    // becomes {1, 9, 9, 9}.
    if (values.empty()) values.push_back(defaultValue);
    while (values.size() < target) values.push_back(values.back());
}

void EffectItemNumber::updateMovement(const Edit::Object& object) {
    // The sections list holds only the inner boundaries; the 2 adds the object's start and end.
    const int32_t points = int32_t(object.sections.size()) + 2;
    auto agree = [&](uint32_t bit, bool on) {
        if (bool(flags & bit) == on) return;
        flags ^= bit;
        // Has to follow the flip, since kIgnoreMidpoints changes the target count. If all three
        // flags already agree, the values are not touched.
        resizeValues(points);
    };
    agree(kAcceleration, movement->acceleration == 1);
    agree(kDeceleration, movement->deceleration == 1);
    agree(kIgnoreMidpoints, movement->ignoreMidpoints >= 1);
    // Curve and parameters are replaced by the movement's defaults, so edits made to them before
    // this call are lost.
    curve = movement->defaultCurve;
    params = movement->paramDefaults;
}

std::vector<double>& EffectItemNumber::getMovementParams() {
    // A count that does not match the movement's, as after text without parameters, resets the
    // whole list instead of patching it.
    if (params.size() != movement->paramDefaults.size()) params = movement->paramDefaults;
    return params;
}

const EffectItemNumber& EffectItemNumber::getLinkedItem(int32_t n) const {
    if (!group || !group->linked || group->items.empty()) return *this;
    const auto& members = group->items;
    auto own = std::find(members.begin(), members.end(), this);
    if (own == members.end()) return *this;
    // Steps forward and wraps round: from the third of three items, n = 2 gives (2 + 2) % 3 = 1,
    // the second.
    size_t position = (size_t(own - members.begin()) + size_t(n)) % members.size();
    const EffectItemNumber* other = members[position];
    // Members moving in different ways cannot be evaluated together, so the item then stands in
    // for its partner.
    if (other->movement != movement || other->flags != flags) return *this;
    return *other;
}

bool EffectItemNumber::isSectionValueAvailable(const Render::RenderObject& context) const {
    return isSectionCountAvailable(context, int32_t(values.size()));
}

bool EffectItemNumber::isSectionCountAvailable(const Render::RenderObject& context, int32_t count) {
    if (!context.object) return count < 2;
    const Edit::Object& object = *context.object;
    const int32_t midpoints = int32_t(object.sections.size());
    int32_t k;
    // The end frame is tested first because it lies inside the last section, where a nonzero
    // offset would otherwise rule it out. Elsewhere a frame is a section point only at offset 0.
    if (context.frame == object.end) k = context.section.count;
    else if (context.section.offset != 0.0) return count < 2;
    else k = context.section.index;
    if (k < 0) return count < 2;
    // The ends have a value at any count; an inner point needs one value per point, or a single
    // value for all. With 2 midpoints that means 4 values or 1.
    if (k == 0 || k >= midpoints + 1) return true;
    return count < 2 || count == midpoints + 2;
}

// Uses the name, scale and range but not the values, so editing a value leaves the seed alone.
// Items alike in all of these share a seed.
int32_t EffectItemNumber::getSeed() const {
    uint64_t h = System::fnv1a(name.data(), name.size() * sizeof(wchar_t));
    uint32_t seed = (((uint32_t(scale) << 8) ^ uint32_t(maximum)) << 8) ^ uint32_t(h >> 32) ^ uint32_t(minimum) ^
                    uint32_t(h & 0xffffffffu);
    return int32_t(seed);
}

double EffectItemNumber::applyEasingCurve(double t) const {
    const size_t n = curve.size();
    if (!movement->timeControl || n <= 3 || n % 4 != 0) return t;
    if (n == 4) {
        double q0 = curve[0], q1 = curve[1], q2 = curve[2], q3 = curve[3];
        // One group is a curve from (0, 0) to (1, 1) with its handles measured from the two ends,
        // at (q0, q1) and (1 - q2, 1 - q3). The solver finds s where x equals t, and the next line
        // takes y there. Four zeros give back t, within the tolerance.
        double s = solveCubicBezier(0.0, q0, 1.0 - q2, 1.0, t, 1e-6);
        return 3.0 * q1 * s * (1.0 - s) * (1.0 - s) + 3.0 * (1.0 - q3) * (1.0 - s) * s * s + s * s * s;
    }
    // With more groups, each is a point x, y and a handle dx, dy, added on leaving the point and
    // subtracted on arriving. The first point not before t ends the segment, so points must be in
    // rising x.
    for (size_t k = 4; k < n; k += 4) {
        if (t > curve[k]) continue;
        const double* a = &curve[k - 4];
        const double* b = &curve[k];
        double s = solveCubicBezier(a[0], a[0] + a[2], b[0] - b[2], b[0], t, 1e-6);
        return bezier(a[1], a[1] + a[3], b[1] - b[3], b[1], s);
    }
    // Past the last point its y is held: with 8 numbers that is curve[5].
    return curve[n - 3];
}

EffectItemNumberGroup::EffectItemNumberGroup(ItemList& owner, std::wstring name, std::vector<EffectItemNumber*> members)
    : EffectItem(owner, kItemNumberGroup, std::move(name)), items(std::move(members)) {
    // Sets the back pointer getLinkedItem starts from. The group does not own its members, so they
    // have to outlive its use.
    for (auto* item : items) item->group = this;
}

// The member pointers are not taken over, as they lead to items of the other effect.
void EffectItemNumberGroup::copyFrom(const EffectItem& other) { linked = other.to<EffectItemNumberGroup>().linked; }

bool EffectItemNumberGroup::equals(const EffectItem& other) const {
    return linked == other.to<EffectItemNumberGroup>().linked;
}

std::unique_ptr<EffectItem> EffectItemNumberGroup::clone() const {
    return std::unique_ptr<EffectItem>(new EffectItemNumberGroup(*this));
}

std::string EffectItemNumberGroup::toString() const { return linked ? "1" : "0"; }

void EffectItemNumberGroup::fromString(std::string_view text) { linked = parseInt(text) != 0; }

std::wstring EffectItemNumberGroup::getLabelText(const wchar_t* effectName) const {
    std::wstring text = L"[";
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) text += L",";
        // A null effect name is passed on as an empty string, so the translation gets a valid
        // pointer.
        text += translatedEffectText(items[i]->name, effectName ? effectName : L"");
    }
    return text + L"]";
}

}  // namespace Effect
