#pragma once
// The numeric parameter of an effect: fixed-point values per section point, a range and step,
// a movement that gives the value at any time, its parameters and an optional time curve.
#include <functional>
#include <unordered_map>

#include "effect/EffectItem.h"
#include "effect/SectionValue.h"
#include "effect/Movement.h"

namespace Edit {
class Scene;
}

namespace Effect {

class EffectItemNumberGroup;
class MovementDefine;

// nearest(x): halves go away from zero.
int32_t nearestInt(double x);

class EffectItemNumber : public EffectItem {
public:
    enum Flag : uint32_t { kAcceleration = 1, kDeceleration = 2, kIgnoreMidpoints = 4 };
    using SectionValue = Effect::SectionValue;
    using ValueMap = SectionValueMap;

    EffectItemNumber(ItemList& owner, std::wstring name, double defaultValue, double minimum, double maximum,
                     double step, uint8_t type = kItemNumber);

    void copyFrom(const EffectItem& other) override;
    bool equals(const EffectItem& other) const override;
    std::unique_ptr<EffectItem> clone() const override;
    std::string toString() const override;
    void fromString(std::string_view text) override;
    void fromTboParameter(std::string_view text, std::string_view key, const wchar_t* effectName,
                          bool converted) override;
    std::shared_ptr<Component::EffectItemBaseControl> createControl(const std::shared_ptr<EffectBase>& effect,
                                                                    Component::EffectSetting& panel) override;

    // Values in real units.
    double getValue(const Render::RenderObject& context) const;
    double getValueAtFrame(const Render::RenderObject& context, int32_t frame) const;
    double getValueAtTime(const Render::RenderObject& context, double time) const;
    double getSectionTime(const Render::RenderObject& context, double time) const;
    // The stored value at an index in real units (index clamped).
    double valueAt(int32_t index) const { return double(values[clampValueIndex(index)]) / scale; }

    void setValue(double x, int32_t index);
    bool addValue(double delta, int32_t index);
    bool addValueToAll(double delta);
    // Anchor drags: section 100000000 means every editable value.
    void setValueByAnchor(int32_t sectionNumber, int32_t midpointCount, double x);
    bool addValueByAnchor(int32_t sectionNumber, int32_t midpointCount, double delta);
    void insertSectionValue(int32_t sectionIndex, const ValueMap* map);
    void setSectionValue(int32_t index, const ValueMap* map);
    int32_t clampValueIndex(int32_t index) const;

    void setMovement(const MovementBase* newMovement);
    void resizeValues(int32_t pointCount);
    void updateMovement(const Edit::Object& object);
    std::vector<double>& getMovementParams();
    const std::vector<double>& movementParams() const { return params; }
    const EffectItemNumber& getLinkedItem(int32_t n) const;
    // Whether the context's frame has a value of its own in the item.
    bool isSectionValueAvailable(const Render::RenderObject& context) const;
    // The same test for an item holding `count` values.
    static bool isSectionCountAvailable(const Render::RenderObject& context, int32_t count);
    int32_t getSeed() const;
    double applyEasingCurve(double t) const;
    // Text of the fixed-point value at an index.
    std::string valueText(int32_t index) const;

    std::vector<int32_t> values;
    int32_t defaultValue;
    int32_t minimum;
    int32_t maximum;
    int32_t scale;
    const MovementBase* movement = nullptr;
    std::vector<double> curve;   // time-control curve, groups of four numbers
    std::vector<double> params;  // movement parameters
    uint32_t flags = 0;
    EffectItemNumberGroup* group = nullptr;
    std::function<void(std::vector<MovementDefine*>&)> extraMovements;
    uint8_t hasControl = 1;
    const wchar_t* zeroText = nullptr;

    // The value index of section point `sectionNumber` of an object with `midpointCount`
    // boundaries: 0 or the last for the ends, the point itself when every point has a value,
    // else -1.
    int32_t anchorIndex(int32_t sectionNumber, int32_t midpointCount) const;

protected:
    EffectItemNumber(const EffectItemNumber&) = default;

private:
    int32_t targetCount(int32_t pointCount) const;
    double valueWithSection(const Render::RenderObject& context, const Render::SectionTime& section) const;
};

// What a media input offers the items that show its times as media frame numbers.
class EffectItemTimeRangeConverter {
public:
    virtual ~EffectItemTimeRangeConverter() = default;
    // Media seconds to a 1-based media frame number, and back; unchanged when the source is unknown.
    // The end of a range is exclusive in seconds: as an end it reads as the last frame it shows.
    virtual double toFrameValue(double seconds, bool end = false) = 0;
    virtual double toTimeValue(double frame, bool end = false) = 0;
    // Refreshes the cached source information; false when the source cannot be used.
    virtual bool updateMediaInfo(const Edit::Scene* scene) = 0;
};

// The media position of a media input ("再生位置"), in seconds through the input's time converter.
class EffectItemTimeRangeNumber : public EffectItemNumber {
public:
    EffectItemTimeRangeNumber(ItemList& owner, std::wstring name, double defaultValue, double minimum,
                              double maximum, double step)
        : EffectItemNumber(owner, std::move(name), defaultValue, minimum, maximum, step, kItemTimeRangeNumber) {}

    EffectItemTimeRangeConverter* converter = nullptr;
};

// A number whose section values are layer numbers (the camera control's targets).
class EffectItemLayerObject : public EffectItemNumber {
public:
    using EffectItemNumber::EffectItemNumber;
};

// The number items of one effect that may move together (X and Y, X, Y and Z).
class EffectItemNumberGroup : public EffectItem {
public:
    EffectItemNumberGroup(ItemList& owner, std::wstring name, std::vector<EffectItemNumber*> members);

    void copyFrom(const EffectItem& other) override;
    bool equals(const EffectItem& other) const override;
    std::unique_ptr<EffectItem> clone() const override;
    std::string toString() const override;
    void fromString(std::string_view text) override;
    // "[X,Y]" shown after "グループ化" in the movement menu.
    std::wstring getLabelText(const wchar_t* effectName) const;

    std::vector<EffectItemNumber*> items;
    uint8_t linked = 1;

protected:
    EffectItemNumberGroup(const EffectItemNumberGroup&) = default;
};

}  // namespace Effect
