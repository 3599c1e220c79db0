#pragma once
// One timeline object: its frames (both inclusive), the section boundaries relative to its
// first frame, its layer (-1 while it is in no scene), flags, group and effect chain.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/IniFile.h"
#include "project/EffectManager.h"

namespace Edit {

class Group;
class Scene;

class Object : public EffectManager {
public:
    Object();
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Makes `other` a copy of this object: flags, layer, frames, sections and a new effect chain;
    // not the name, the group or the selection.
    void copyTo(Object& other) const;

    // Section points: 0 is start, k (1..n) is start + sections[k-1], n + 1 is end.
    int32_t sectionCount() const { return int32_t(sections.size()) + 1; }
    int32_t pointFrame(int32_t point) const;
    int32_t sectionLength(int32_t section) const;
    int32_t findSectionIndex(int32_t frame) const;
    bool canAddSectionAtFrame(int32_t frame) const;
    bool canInsertSectionPoint(int32_t frame) const;
    // Divides the first section from the frame's on that is 2 frames or longer; gives the index
    // of the divided section, or the boundary count + 1 when none could take a point.
    int32_t insertSectionPoint(int32_t frame, const ValueMap* values);
    void removeSectionPoint(int32_t point);
    // Fills two new objects with the halves before and from `frame`; false when frame is not in
    // start + 1 .. end.
    bool splitAt(int32_t frame, Object& left, Object& right, Scene* scene) const;
    // Makes `previous` cover this object too; false when the two do not touch.
    bool joinInto(Object& previous) const;

    // "start,inner points...,end" in absolute frames.
    std::string getFrameListText() const;
    void saveFrameList(System::IniFile::Save& writer) const;
    // "group.control", "camera", "clipping" and "name"; the writer leaves out default values.
    void loadIniFile(const System::IniFile::SectionRef& section);
    void saveIniFile(System::IniFile::Save& writer) const;
    // Inner frames of a frame list become section points; throws "invalid frame number list.".
    void addSectionFrames(const std::vector<int32_t>& frames, size_t first, size_t last, int32_t shift);
    // The effect sections "<section>.0", "<section>.1", ...; throws "no effect defined." when
    // there is none.
    void loadEffectIniFile(System::IniFile& file, const std::string& sectionName);
    void saveEffectIniFile(System::IniFile::Save& writer, const std::string& sectionName) const;
    // Adds the effects of the sections "<section>.0", "<section>.1", ... to the chain, a filter
    // right before `before` when given. Every effect name is checked before the chain changes:
    // throws "not found effect." or "no effect defined." and leaves the chain as it was.
    void loadEffectAliasFile(System::IniFile& file, const std::string& sectionName, const Effect::EffectBase* before);
    // Throws when a section of the list names no registered effect or there is none.
    static void checkEffectSections(System::IniFile& file, const std::string& sectionName);
    // Looks the effect up in the registry and sets it into the chain with its default values.
    EffectPtr addEffectByName(const std::wstring& name, const Effect::EffectBase* before = nullptr);
    // Takes the effect out of the chain; a top effect only when it is a filter with a filter after it.
    void removeEffect(const Effect::EffectBase* effect);

    std::shared_ptr<Group> group;
    uint64_t serial;               // process-wide number of the object, from 1; never written
    int32_t start = 0;             // first frame, inclusive
    int32_t end = 0;               // last frame, inclusive
    std::vector<int32_t> sections; // boundaries relative to start, ascending, inside (0, end - start)
    int32_t layer = -1;
    uint8_t clipping = 0;
    uint8_t camera = 1;
    uint8_t groupControl = 1;
    std::wstring name;
    uint8_t selected = 0;
};

// Parses a frame list "a,b,...": throws "invalid stoi argument" / "stoi argument out of range".
std::vector<int32_t> parseFrameList(const std::string& text);

}  // namespace Edit
