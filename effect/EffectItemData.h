#pragma once
// Items without a plain value: a block of bytes, the YUV conversion choice, a button and a
// group label.
#include <functional>

#include "effect/EffectItem.h"

namespace Effect {

// A byte string of fixed size (at most 1024), written as two lower-case hex digits per byte.
class EffectItemData : public EffectItem {
public:
    EffectItemData(ItemList& owner, std::wstring name, size_t size, const void* initial = nullptr);

    void copyFrom(const EffectItem& other) override;
    bool equals(const EffectItem& other) const override { return data == other.to<EffectItemData>().data; }
    std::unique_ptr<EffectItem> clone() const override {
        return std::unique_ptr<EffectItem>(new EffectItemData(*this));
    }
    std::string toString() const override;
    // Only a text of exactly two digits per byte is read; decoding stops at the first bad pair.
    void fromString(std::string_view text) override;

    std::vector<uint8_t> data;
    void* attached = nullptr;

protected:
    EffectItemData(const EffectItemData&) = default;
};

// The colour conversion of a YUV input (index + 1 into the conversion names, 0 none) and a second int.
class EffectItemYUV : public EffectItem {
public:
    EffectItemYUV(ItemList& owner, std::wstring name) : EffectItem(owner, kItemYUV, std::move(name)) {}

    void copyFrom(const EffectItem& other) override;
    bool equals(const EffectItem& other) const override;
    std::unique_ptr<EffectItem> clone() const override {
        return std::unique_ptr<EffectItem>(new EffectItemYUV(*this));
    }
    std::string toString() const override;
    void fromString(std::string_view text) override;

    int32_t conversion = 0;
    int32_t second = 0;

protected:
    EffectItemYUV(const EffectItemYUV&) = default;
};

class EffectItemButton : public EffectItem {
public:
    EffectItemButton(ItemList& owner, std::wstring name, std::function<void()> action)
        : EffectItem(owner, kItemButton, std::move(name)), action(std::move(action)) {}

    void copyFrom(const EffectItem&) override {}
    bool equals(const EffectItem&) const override { return true; }
    std::unique_ptr<EffectItem> clone() const override {
        return std::unique_ptr<EffectItem>(new EffectItemButton(*this));
    }
    std::string toString() const override { return {}; }
    void fromString(std::string_view) override {}

    std::function<void()> action;  // run when the button is pressed
    int32_t extra[2] = {0, 0};
    float layout[2] = {0.0f, 0.0f};  // the share of the row the button takes; an empty one is the whole row

protected:
    EffectItemButton(const EffectItemButton&) = default;
};

// Starts a group of items in the panel (an empty name ends it); hide means folded.
class EffectItemGroupLabel : public EffectItem {
public:
    EffectItemGroupLabel(ItemList& owner, std::wstring name, bool folded = false)
        : EffectItem(owner, kItemGroupLabel, std::move(name)) {
        noValue = 1;
        hide = folded;
    }

    void copyFrom(const EffectItem&) override {}
    bool equals(const EffectItem&) const override { return true; }
    std::unique_ptr<EffectItem> clone() const override {
        return std::unique_ptr<EffectItem>(new EffectItemGroupLabel(*this));
    }
    std::string toString() const override { return {}; }
    void fromString(std::string_view) override {}

protected:
    EffectItemGroupLabel(const EffectItemGroupLabel&) = default;
};

}  // namespace Effect
