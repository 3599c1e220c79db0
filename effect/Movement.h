#pragma once
// Movements: how a number item's stored values become its value at any time. Each movement is
// one shared, immutable instance registered by name; every number item points to one.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/RenderObject.h"

namespace Effect {

class EffectItemNumber;

class MovementBase {
public:
    MovementBase(std::wstring name, int32_t valueCount, int32_t acceleration, int32_t deceleration,
                 int32_t ignoreMidpoints, uint8_t sectionAnchors, uint8_t inMenu, uint8_t timeControl,
                 std::vector<double> paramDefaults = {});
    virtual ~MovementBase() = default;
    MovementBase(const MovementBase&) = delete;
    MovementBase& operator=(const MovementBase&) = delete;

    // The value in real units at the given section time.
    virtual double getValue(const EffectItemNumber& item, const Render::SectionTime& section,
                            const Render::RenderObject& context) const;
    // The section a time falls in when the movement times its points itself, else -1.
    virtual int32_t getSectionIndex(const EffectItemNumber& item, const Render::SectionTime& section) const;
    // Where the midpoints fall in the object's time (0..1), one entry per midpoint.
    virtual std::vector<double> getSectionTimes(const Edit::Object& object, const EffectItemNumber& item) const;
    // Whether the user may edit the stored value at that index directly.
    virtual bool isValueEditable(const EffectItemNumber& item, int32_t index) const;
    // Whether the anchors draw a path line through the section handles.
    virtual bool hasAnchorPath() const { return true; }

    std::wstring name;
    int32_t valueCount;            // fixed count, or -1 for one value per section point
    std::vector<double> defaultCurve;
    std::vector<double> paramDefaults;
    std::vector<std::wstring> paramNames;
    int32_t acceleration;          // -1 not offered; 0 offered, off; 1 offered, on after a change
    int32_t deceleration;
    int32_t ignoreMidpoints;       // -1/0 offered, off; 1 offered, on; 2 always on, not offered
    uint8_t sectionAnchors;        // handles at every section point, else first and last frame only
    uint8_t inMenu;
    uint8_t timeControl;           // the item's time-control curve applies
    // Every built-in movement but the two time-controlled ones.
    bool notTimeControlled() const { return !timeControl; }
};

class NoMove : public MovementBase {
public:
    NoMove();
    NoMove(std::wstring name, int32_t valueCount, uint8_t inMenu);
    double getValue(const EffectItemNumber& item, const Render::SectionTime& section,
                    const Render::RenderObject& context) const override;
};

class MovieRange : public NoMove {
public:
    MovieRange();
};

class LinearMove : public MovementBase {
public:
    LinearMove();
    double getValue(const EffectItemNumber& item, const Render::SectionTime& section,
                    const Render::RenderObject& context) const override;
};

class LinearSpeed : public MovementBase {
public:
    LinearSpeed();
    double getValue(const EffectItemNumber& item, const Render::SectionTime& section,
                    const Render::RenderObject& context) const override;
    int32_t getSectionIndex(const EffectItemNumber& item, const Render::SectionTime& section) const override;
    std::vector<double> getSectionTimes(const Edit::Object& object, const EffectItemNumber& item) const override;
};

class InterpolationMove : public MovementBase {
public:
    InterpolationMove();
    double getValue(const EffectItemNumber& item, const Render::SectionTime& section,
                    const Render::RenderObject& context) const override;
};

class InterpolationSpeed : public MovementBase {
public:
    InterpolationSpeed();
    double getValue(const EffectItemNumber& item, const Render::SectionTime& section,
                    const Render::RenderObject& context) const override;
    int32_t getSectionIndex(const EffectItemNumber& item, const Render::SectionTime& section) const override;
    std::vector<double> getSectionTimes(const Edit::Object& object, const EffectItemNumber& item) const override;
};

class RandomMove : public MovementBase {
public:
    RandomMove();
    double getValue(const EffectItemNumber& item, const Render::SectionTime& section,
                    const Render::RenderObject& context) const override;
    bool hasAnchorPath() const override { return false; }
};

class TeleportationMove : public MovementBase {
public:
    TeleportationMove();
    double getValue(const EffectItemNumber& item, const Render::SectionTime& section,
                    const Render::RenderObject& context) const override;
    bool isValueEditable(const EffectItemNumber& item, int32_t index) const override;
};

class SpeedMove : public MovementBase {
public:
    SpeedMove();
    double getValue(const EffectItemNumber& item, const Render::SectionTime& section,
                    const Render::RenderObject& context) const override;
    bool isValueEditable(const EffectItemNumber& item, int32_t index) const override;
};

}  // namespace Effect
