#pragma once
// The base of every parameter item of an effect: a value that converts to and from one line of
// UTF-8 text, copies and compares itself and makes its editor control.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Component {
class EffectItemControl;
class SettingPanelLayout;
class SettingPanel;
}  // namespace Component

namespace Effect {

class EffectItem;
using ItemList = std::vector<EffectItem*>;

// Kind codes of the items.
enum ItemType : uint8_t {
    kItemInteger = 0, kItemNumber = 1, kItemCheck = 2, kItemCheckButton = 3, kItemText = 4, kItemString = 5,
    kItemFile = 6, kItemColor = 7, kItemSelect = 8, kItemSelectButton = 9, kItemTimeRangeNumber = 10,
    kItemFrameNumber = 11, kItemScene = 12, kItemLayerRange = 13, kItemFigureSelect = 14, kItemColorOptional = 15,
    kItemMaskSelect = 16, kItemFontSelect = 17, kItemYUV = 19, kItemData = 20, kItemMediaFile = 21,
    kItemFolder = 22, kItemScriptExpression = 100, kItemScriptString = 101, kItemScriptTable = 102,
    kItemCheckInteger = 103, kItemHiddenInteger = 200, kItemNumberGroup = 201, kItemButton = 202,
    kItemGroupLabel = 203,
};

class EffectItem {
public:
    // Appends the item to its owner's list, so construction order is the list order.
    EffectItem(ItemList& owner, uint8_t type, std::wstring name);
    virtual ~EffectItem() = default;

    virtual void copyFrom(const EffectItem& other) = 0;
    virtual bool equals(const EffectItem& other) const = 0;
    // A new heap item with the same type, name, flags and value; it belongs to no effect.
    virtual std::unique_ptr<EffectItem> clone() const = 0;
    virtual std::string toString() const = 0;
    virtual void fromString(std::string_view text) = 0;
    // A value given by a script as the text of a number.
    virtual void fromNumber(std::string_view text) { fromString(text); }
    // A value of a legacy object file section; converted tells that the text already has the current form.
    virtual void fromTboParameter(std::string_view text, std::string_view key, const wchar_t* effectName,
                                  bool converted);
    virtual std::shared_ptr<Component::EffectItemControl> createControl(Component::SettingPanelLayout& layout,
                                                                        Component::SettingPanel& panel);
    virtual const wchar_t* getFilePath() const { return nullptr; }
    virtual void setFilePath(const std::wstring& path);

    // Checked downcast: throws "invalid effect item type." for an item of another class.
    template <class T>
    T& to() {
        if (auto* p = dynamic_cast<T*>(this)) return *p;
        throwInvalidType();
    }
    template <class T>
    const T& to() const {
        if (auto* p = dynamic_cast<const T*>(this)) return *p;
        throwInvalidType();
    }

    uint8_t type;
    std::wstring name;
    uint8_t internal = 0;  // track item of media inputs; copied, never written
    uint8_t noValue = 0;   // no value line in files (group labels)
    uint8_t hide = 0;      // written as "<name>.hide=1"; a folded group for group labels
    uint8_t notify = 0;    // a change in the setting panel is reported to the effect as an item event

protected:
    // Copies belong to no effect's list.
    EffectItem(const EffectItem&) = default;
    EffectItem& operator=(const EffectItem&) = default;

private:
    [[noreturn]] static void throwInvalidType();
};

// Text to number the way item texts are read: leading blanks and a sign allowed, reading stops at
// the first character that does not fit. Throws "invalid stod argument" / "stod argument out of range"
// (and the "stoi" forms for integers).
double parseDouble(std::string_view text);
int32_t parseInt(std::string_view text);
// The whole text must be a decimal integer (surrounding blanks allowed); false otherwise.
bool tryParseWholeInt(std::string_view text, int64_t& value);
// The value of a hex digit (either case), or -1.
int hexDigit(char c);
// "%f" without trailing zeros and without a trailing decimal point.
std::string formatDouble(double value);

}  // namespace Effect
