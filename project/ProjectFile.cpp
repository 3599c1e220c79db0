// The project (".kvp2") and scene (".scene") files of Edit::Project: ini-style text with CRLF
// lines and UTF-8 values, written through a temporary file so a failed save keeps the old one.
#include <shlwapi.h>

#include <cstdio>
#include <cwctype>
#include <unordered_map>

#include "core/Exception.h"
#include "core/FileName.h"
#include "core/IniFile.h"
#include "core/Log.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "core/TranslateService.h"
#include "effect/EffectBase.h"
#include "project/ReadingProject.h"
#include "project/Group.h"
#include "project/LoadReport.h"
#include "project/Object.h"
#include "project/Project.h"
#include "project/Scene.h"
#include "core/Dialog.h"

namespace Edit {
namespace {

// Written to project and scene files alike. The load functions below don't read it back.
constexpr int32_t kFileVersion = 2003200;

// Six decimals, so 0.5 becomes "0.500000" and finer differences are lost. The largest float has 39
// digits before the point and fits the buffer with room to spare.
std::string formatFloat(float value) {
    char text[64];
    snprintf(text, sizeof text, "%f", double(value));
    return text;
}

// Six lower-case hex digits without alpha: red 255, green 128, blue 0 gives "ff8000".
std::string formatColor(const System::RGBA& color) {
    char text[16];
    uint32_t rgb = System::colorToRGB(color);
    snprintf(text, sizeof text, "%02x%02x%02x", unsigned(rgb >> 16), unsigned(rgb >> 8 & 0xff), unsigned(rgb & 0xff));
    return text;
}

// Writes the layers and objects of scenes, numbering layer and object sections and groups over
// the whole file.
class SceneWriter {
public:
    // Use one writer for a whole file: its counters go on from scene to scene, and a second writer
    // would start again with numbers already used. The output must outlive it.
    explicit SceneWriter(System::IniFile::Save& out) : out_(out) {}

    // Several keys are left out while they hold their default, so readSceneKeys has to fall back
    // to the same values. Change a default in both places.
    void writeSceneKeys(const Scene& s) {
        value("scene", s.id);
        if (!s.name.empty()) out_.writeValue("name", std::wstring_view(s.name));
        value("video.width", s.width);
        value("video.height", s.height);
        value("video.rate", s.videoRate);
        value("video.scale", s.videoScale);
        // A background with alpha 0 is not written, and the missing key reads back as fully
        // transparent.
        if (s.background.a > 0) out_.writeValue("video.background", formatColor(s.background));
        value("audio.rate", s.audioRate);
        if (s.outputWidth > 0) value("output.width", s.outputWidth);
        if (s.outputHeight > 0) value("output.height", s.outputHeight);
        // Written only when off, because a missing key is read as 1.
        if (!s.outputAudio) value("output.audio", 0);
        if (!s.outputFile.empty()) out_.writeValue("output.file", std::wstring_view(s.outputFile));
        value("cursor.frame", s.cursorFrame);
        value("cursor.layer", s.cursorLayer);
        value("preview.frame", s.previewFrame);
        value("display.frame", s.displayFrame);
        value("display.layer", s.displayLayer);
        if (s.layerHeight > 0) value("display.layer.height", s.layerHeight);
        value("display.zoom", s.zoom.get());
        value("display.order", s.displayOrder);
        out_.writeValue("display.camera", s.cameraView.toString());
        out_.writeValue("display.grid.x", formatIntList(s.gridX));
        out_.writeValue("display.grid.y", formatIntList(s.gridY));
        value("display.grid.width", s.gridWidth);
        value("display.grid.height", s.gridHeight);
        out_.writeValue("display.grid.step", formatFloat(s.gridStep));
        out_.writeValue("display.grid.range", formatFloat(s.gridRange));
        out_.writeValue("display.tempo.bpm", formatFloat(s.tempoBpm));
        value("display.tempo.beat", s.tempoBeat);
        out_.writeValue("display.tempo.offset", formatFloat(s.tempoOffset));
    }

    void writeLayersAndObjects(const Scene& s) {
        for (int32_t i = 0; i <= s.lastLayer; ++i) {
            const LayerObjectList& record = s.getLayerObjectList(i);
            // A default layer has no section and comes back as a default one.
            if (!record.layer->isDefault()) writeLayer(s, i, *record.layer);
            for (const auto& object : record.objects) {
                // An object whose layer disagrees with its list is damaged (a save after a
                // crash may meet one): writing it would put it on another layer or fail the load.
                if (object->layer != i) {
                    System::Log::warn("Edit::Project::saveProjectFile", "object skipped. layer=%d list=%d",
                                      object->layer, i);
                    // Skipped before writeObject takes a number, so the object sections stay
                    // without a gap.
                    continue;
                }
                writeObject(s, *object);
            }
        }
    }

private:
    void value(std::string_view key, int32_t v) { out_.writeValue(key, std::to_string(v)); }

    void writeLayer(const Scene& s, int32_t index, const Layer& layer) {
        // The section number counts written layers and is not the layer index. If layer 5 is the
        // first that differs from the default, it becomes "layer.0" with layer=5. The numbers must
        // have no gaps, since the reader stops at the first one missing.
        out_.writeSection("layer." + std::to_string(layerNumber_++));
        value("layer", index);
        // Left out for scene 0, which is also what the readers take when the key is missing.
        if (s.id != 0) value("scene", s.id);
        if (!layer.name.empty()) out_.writeValue("name", std::wstring_view(layer.name));
        if (layer.lock) value("lock", 1);
        if (layer.hide) value("hide", 1);
        if (layer.x != 0) value("x", layer.x);
        if (layer.y != 0) value("y", layer.y);
        // Volume 100 and balance 0 are the defaults that readLayerKeys assumes for missing keys.
        if (layer.volume != 100.0f) out_.writeValue("volume", formatFloat(layer.volume));
        if (layer.balance != 0.0f) out_.writeValue("balance", formatFloat(layer.balance));
    }

    void writeObject(const Scene& s, const Object& object) {
        // Objects of all scenes share one count, starting at 0.
        const std::string section = std::to_string(objectNumber_++);
        out_.writeSection(section);
        value("layer", object.layer);
        if (s.id != 0) value("scene", s.id);
        // Compares addresses, so at most one object of the scene is marked.
        if (s.focus.get() == &object) value("focus", 1);
        object.saveFrameList(out_);
        object.saveIniFile(out_);
        if (object.group) {
            // The size is taken before the insertion, so the first group gets 1 and the second 2.
            // For a group already known the new number is discarded and the old one returned.
            auto [it, added] = groups_.try_emplace(object.group.get(), int32_t(groups_.size()) + 1);
            value("group", it->second);
        }
        object.saveEffectIniFile(out_, section);
    }

    System::IniFile::Save& out_;
    int32_t layerNumber_ = 0;
    int32_t objectNumber_ = 0;
    // Keyed by address. That holds because the objects own their groups, so no group goes away and
    // leaves its address to another while the file is written.
    std::unordered_map<const Group*, int32_t> groups_;
};

using Problems = LoadReport::Problems;

// Fills a scene from its section. A missing key gives a fixed default or leaves the value the
// scene already has, depending on the line.
void readSceneKeys(const System::IniFile::SectionRef& in, Scene& s, Problems& problems) {
    s.name = in.findValue("name").toStringOr(L"");
    // The writer leaves out an empty name, so it turns into the default name on loading.
    if (s.name.empty()) s.name = Scene::getDefaultName(s.id);
    constexpr const char* place = "Edit::Project::loadProjectFile";
    // Kept from before the reads, for the check of both sizes together.
    const int32_t width = s.width, height = s.height;
    LoadReport::readSceneNumber(in, s, "video.width", Scene::kMaxSize, s.width, problems, place);
    LoadReport::readSceneNumber(in, s, "video.height", Scene::kMaxSize, s.height, problems, place);
    LoadReport::checkScenePixels(s, "video.width/video.height", s.width, s.height, width, height, problems, place);
    LoadReport::readSceneNumber(in, s, "video.rate", Scene::kMaxRate, s.videoRate, problems, place);
    LoadReport::readSceneNumber(in, s, "video.scale", Scene::kMaxRate, s.videoScale, problems, place);
    s.background = in.findValue("video.background").toRGBAOr({0, 0, 0, 0});
    s.audioRate = in.findValue("audio.rate").toIntOr(48000);
    // The value is noted before it is replaced, so that the report names what the file said.
    if (s.audioRate < 1 || s.audioRate > Scene::kMaxRate) {
        problems.push_back(L"scene " + std::to_wstring(s.id) + L": audio.rate=" + std::to_wstring(s.audioRate));
        s.audioRate = 48000;
    }
    s.outputWidth = in.findValue("output.width").toIntOr(0);
    s.outputHeight = in.findValue("output.height").toIntOr(0);
    // One bad value resets both: 1920 by -1 becomes 0 by 0, the same as when neither key is there.
    // The product is checked separately below, with 0 by 0 to go back to.
    if (s.outputWidth < 0 || s.outputHeight < 0 || s.outputWidth > Scene::kMaxSize || s.outputHeight > Scene::kMaxSize) {
        problems.push_back(L"scene " + std::to_wstring(s.id) + L": output.width/output.height=" +
                           std::to_wstring(s.outputWidth) + L"x" + std::to_wstring(s.outputHeight));
        s.outputWidth = s.outputHeight = 0;
    }
    LoadReport::checkScenePixels(s, "output.width/output.height", s.outputWidth, s.outputHeight, 0, 0, problems, place);
    s.outputAudio = in.findValue("output.audio").toIntOr(1) != 0;
    s.outputFile = System::FileName::expanded(in.findValue("output.file").toStringOr(L""));
    s.cursorFrame = in.findValue("cursor.frame").toIntOr(0);
    s.cursorLayer = in.findValue("cursor.layer").toIntOr(0);
    s.previewFrame = in.findValue("preview.frame").toIntOr(0);
    s.displayFrame = in.findValue("display.frame").toIntOr(0);
    s.displayLayer = in.findValue("display.layer").toIntOr(0);
    s.layerHeight = in.findValue("display.layer.height").toIntOr(0);
    s.zoom.set(in.findValue("display.zoom").toIntOr(s.zoom.get()));
    // Without the key the scene id serves as order; loadProjectFile closes the gaps afterwards.
    s.displayOrder = in.findValue("display.order").toIntOr(s.id);
    s.cameraView.fromString(in.findValue("display.camera").text);
    // A missing or empty list leaves the grid the scene has, instead of putting the parse of an
    // empty text in its place.
    if (const auto& x = in.findValue("display.grid.x").text; !x.empty()) s.gridX = parseIntList(x);
    if (const auto& y = in.findValue("display.grid.y").text; !y.empty()) s.gridY = parseIntList(y);
    s.gridWidth = in.findValue("display.grid.width").toIntOr(s.gridWidth);
    s.gridHeight = in.findValue("display.grid.height").toIntOr(s.gridHeight);
    s.gridStep = in.findValue("display.grid.step").toFloatOr(s.gridStep);
    s.gridRange = in.findValue("display.grid.range").toFloatOr(s.gridRange);
    s.tempoBpm = in.findValue("display.tempo.bpm").toFloatOr(s.tempoBpm);
    s.tempoBeat = in.findValue("display.tempo.beat").toIntOr(s.tempoBeat);
    s.tempoOffset = in.findValue("display.tempo.offset").toFloatOr(s.tempoOffset);
}

// Assigns each of these fields even when its key is missing, so nothing of the layer's former
// state shows through. The defaults match the values writeLayer leaves out.
void readLayerKeys(const System::IniFile::SectionRef& in, Layer& layer) {
    layer.name = in.findValue("name").toStringOr(L"");
    layer.lock = in.findValue("lock").toIntOr(0) != 0;
    layer.hide = in.findValue("hide").toIntOr(0) != 0;
    layer.x = in.findValue("x").toIntOr(0);
    layer.y = in.findValue("y").toIntOr(0);
    layer.volume = in.findValue("volume").toFloatOr(100.0f);
    layer.balance = in.findValue("balance").toFloatOr(0.0f);
}

}  // namespace

void Project::saveProjectFile(const std::wstring& path) {
    // The parameter hides the member of the same name: the file is written to the parameter, while
    // the "file" key below records the member.
    System::IniFile::Save out(path);
    out.writeSection("project");
    out.writeValue("version", std::to_string(kFileVersion));
    out.writeValue("file", std::wstring_view(this->path));
    out.writeValue("display.scene", std::to_string(displaySceneId));
    out.writeValue("preview.scene", std::to_string(previewSceneId));
    // Shared by all scenes, so that layer, object and group numbers run through the whole file.
    SceneWriter writer(out);
    int32_t n = 0;
    for (const auto& scene : getSortedSceneList()) {
        // Numbered in display order. The id of the scene is in its "scene" key, so "scene.1" may
        // well hold scene 4.
        out.writeSection("scene." + std::to_string(n++));
        writer.writeSceneKeys(*scene);
        writer.writeLayersAndObjects(*scene);
    }
    n = 0;
    for (const auto& [pluginName, entries] : pluginData) {
        // Skipped without using up a number, as the reader stops at the first missing section.
        if (entries.empty()) continue;
        out.writeSection("plugin." + std::to_string(n++));
        out.writeValue("plugin.name", std::string_view(pluginName));
        // The entry "plugin.name" is reserved for the section's own name, and an entry of the
        // plug-in under that key would overwrite it.
        for (const auto& [key, value] : entries)
            if (key != "plugin.name") out.writeValue(key, std::string_view(value));
    }
    // Has to be the last step: an exception above leaves without it, and the former file stays.
    out.commit();
}

void Project::saveSceneFile(const std::wstring& path, const Scene& scene) {
    System::IniFile::Save out(path);
    // The single scene has the plain section "scene", with the version and its keys together,
    // where a project numbers its scenes.
    out.writeSection("scene");
    out.writeValue("version", std::to_string(kFileVersion));
    out.writeValue("file", std::wstring_view(System::FileName::expanded(path)));
    SceneWriter writer(out);
    writer.writeSceneKeys(scene);
    writer.writeLayersAndObjects(scene);
    out.commit();
}

// With `only` given, each section goes to that scene and its "scene" key is ignored. Otherwise the
// key chooses the scene, which is created if no scene section named it.
void Project::readLayerSections(System::IniFile& file, Scene* only, Problems& problems) {
    for (int n = 0;; ++n) {
        System::IniFile::SectionRef in = file.getIndexedSection("layer", n);
        if (!in.exists()) break;
        const int32_t index = in.getValue("layer").toInt();
        // Checked before layerAt is called, so that a damaged number does not reach the layer
        // list. The section is noted and the next one is read.
        if (index < 0 || index > LayerObjectManager::kMaxLayer) {
            System::Log::warn("Edit::Project::loadProjectFile", "invalid layer number. [layer.%d]", n);
            problems.push_back(L"[layer." + std::to_wstring(n) + L"] layer=" + std::to_wstring(index));
            continue;
        }
        Scene& scene = only ? *only : *getOrCreateScene(in.findValue("scene").toIntOr(0));
        readLayerKeys(in, *scene.layerAt(index).layer);
    }
}

// Chooses the scene in the same way as readLayerSections. Errors are caught for each object, so
// one that fails costs only itself.
void Project::readObjectSections(System::IniFile& file, Scene* only, Problems& problems) {
    // One map for the whole file, matching the writer, which numbers groups across all scenes.
    GroupNumbering groups;
    for (int n = 0;; ++n) {
        const std::string name = std::to_string(n);
        System::IniFile::SectionRef in = file.getSection(name);
        if (!in.exists()) break;
        try {
            Scene& scene = only ? *only : *getOrCreateScene(in.findValue("scene").toIntOr(0));
            std::shared_ptr<Object> object = scene.loadObjectIniFile(file, name, groups);
            // Reached only when the object has loaded. If several are marked, the last one read
            // has the focus.
            if (in.findValue("focus").toIntOr(0) != 0) scene.focus = object;
        } catch (const std::exception& e) {
            System::Log::warn("Edit::Project::loadProjectFile", "failed to load object [%s]\n%s", name.c_str(), e.what());
            problems.push_back(L"[" + System::fromUtf8(name) + L"] " + System::fromAnsi(e.what()));
        }
    }
}

namespace {

// Opens a project or scene file; a file that cannot be opened or lacks its head section is no
// project, and reading it would give an empty one in place of the user's file. A project saved
// again by a text editor may start with a byte-order mark, which is read past.
void loadDocument(System::IniFile& file, const std::wstring& filePath, const char* head, const char* place,
                  const char* missing) {
    if (!file.loadFile(filePath, false, false, true))
        throw System::makeFormatException(place, "cannot open the file.", L"%s", filePath.c_str());
    if (!file.hasSection(head))
        throw System::makeFormatException(place, missing, L"%s", filePath.c_str());
}

}  // namespace

// Returns the pointer by reference, so that it can be set as well as read. Each thread has its
// own, and it is null until set.
const Project*& readingProject() {
    thread_local const Project* project = nullptr;  // a plain pointer: nothing to destroy at thread exit
    return project;
}

// Reads scenes first, then layers, then objects, so that sizes and names are in place when the
// later sections look up their scene. Existing scenes are not removed: one with an id from the
// file is filled in again, and the others stay. Call clear first for a fresh project.
void Project::loadProjectFile(const std::wstring& filePath) {
    // Lives until the function ends, so it covers the reading of all sections and also ends when
    // one throws.
    ReadingProjectScope reading(*this);
    System::IniFile file;
    // Throws before any member is assigned, so a wrong file leaves the project's contents as they
    // were.
    loadDocument(file, filePath, "project", "Edit::Project::loadProjectFile", "project section not found.");
    System::IniFile::SectionRef head = file.getSection("project");
    // The path comes from the file's text, not from filePath. The two differ when the file was
    // moved or copied since it was saved.
    path = System::FileName::expanded(head.findValue("file").toStringOr(L""));
    displaySceneId = head.findValue("display.scene").toIntOr(0);
    previewSceneId = head.findValue("preview.scene").toIntOr(0);
    Problems problems;
    for (int n = 0;; ++n) {
        System::IniFile::SectionRef in = file.getIndexedSection("scene", n);
        if (!in.exists()) break;
        // getOrCreateScene gives a new scene the next order, which readSceneKeys then replaces
        // with the one from the file.
        readSceneKeys(in, *getOrCreateScene(in.getValue("scene").toInt()), problems);
    }
    readLayerSections(file, nullptr, problems);
    readObjectSections(file, nullptr, problems);
    for (int n = 0;; ++n) {
        System::IniFile::SectionRef in = file.getIndexedSection("plugin", n);
        if (!in.exists()) break;
        const std::string& pluginName = in.findValue("plugin.name").text;
        // Nothing to file the entries under, so the section is passed over.
        if (pluginName.empty()) continue;
        // Sections with the same name are merged, and for a key that occurs in both the later
        // value wins.
        auto& entries = pluginData[pluginName];
        for (const auto& [key, value] : in.values())
            if (key != "plugin.name") entries[key] = value.text;
    }
    // Only after the last object is read, since objects of one scene may be spread over the file.
    for (auto& [id, scene] : scenes) scene->refreshObjectList();
    // Orders such as 0, 3 and 7 become 0, 1 and 2.
    renumberSceneOrders();
    LoadReport::checkSections(file, true, problems);
    LoadReport::report(problems);
}

// Fills the given scene and leaves its id alone: the "scene" keys in the file are not used, so a
// scene saved under one id can be loaded under another.
void Project::loadSceneFile(const std::wstring& filePath, Scene& scene) {
    System::IniFile file;
    loadDocument(file, filePath, "scene", "Edit::Project::loadSceneFile", "scene section not found.");
    System::IniFile::SectionRef head = file.getSection("scene");
    Problems problems;
    readSceneKeys(head, scene, problems);
    // Passing the scene sends the layers there, whichever id they were saved with; the same goes
    // for the objects below.
    readLayerSections(file, &scene, problems);
    readObjectSections(file, &scene, problems);
    scene.refreshObjectList();
    LoadReport::checkMediaFiles(scene, problems);
    LoadReport::checkSections(file, false, problems);
    LoadReport::report(problems);
}

// Changes an item only if its path lies under the old folder and no file is there any more. It
// doesn't check that the file exists under the new folder.
void Project::updateEffectItemFilePath(const std::wstring& newPath, const std::wstring& oldPath) {
    using System::FileName;
    // The backslash at the end makes the comparison stop at a folder boundary, so a folder "work"
    // does not match "work2".
    const std::wstring oldDir = FileName::expanded(FileName::getDirectoryName(FileName::expanded(oldPath)) + L"\\");
    const std::wstring newDir = FileName::expanded(FileName::getDirectoryName(FileName::expanded(newPath)) + L"\\");
    bool asked = false;
    for (const auto& [id, scene] : scenes) {
        for (int32_t i = 0; i <= scene->lastLayer; ++i) {
            for (const auto& object : scene->getLayerObjectList(i).objects) {
                for (const auto& effect : object->effects) {
                    for (Effect::EffectItem* item : effect->items) {
                        const wchar_t* current = item->getFilePath();
                        // Items that hold no file path return null here.
                        if (!current) continue;
                        // A copy, because setFilePath below may replace the text that `current`
                        // points to.
                        std::wstring itemPath = current;
                        // The length comes first, since the comparison reads as many characters as
                        // the old folder has. The disk is asked last, only for paths that match.
                        if (itemPath.size() < oldDir.size() ||
                            CompareStringOrdinal(itemPath.c_str(), int(oldDir.size()), oldDir.c_str(),
                                                 int(oldDir.size()), TRUE) != CSTR_EQUAL ||
                            PathFileExistsW(itemPath.c_str()))
                            continue;
                        // Asked at the first path that qualifies, so nothing appears when there is
                        // none. The answer holds for all scenes, and as no item has been changed
                        // by then, declining leaves the project as it was.
                        if (!asked) {
                            const wchar_t* text =
                                L"プロジェクトファイルのパスが変更されています。\n\n以前のプロジェクトパスの配下の指定ファイルが"
                                L"存在しない場合は\n現在のプロジェクトパスの配下に変更しますか？";
                            auto* translate = System::Singleton<Translate::TranslateService>::instance();
                            if (Translate::active && translate) text = translate->translate(text, L"Message");
                            if (Dialog::messageBox(nullptr, text, L"Kelvra Tobrin2", MB_OKCANCEL | MB_ICONWARNING) != IDOK)
                                return;
                            asked = true;
                        }
                        // Found without regard to case, but replaced where the folder is written
                        // exactly as before.
                        std::wstring moved = itemPath;
                        System::replaceAll(moved, oldDir, newDir);
                        System::Log::infoW("Edit::Project::updateEffectItemFilePath", L"update file path [%s] -> [%s]",
                                           itemPath.c_str(), moved.c_str());
                        item->setFilePath(moved);
                    }
                }
            }
        }
    }
}

}  // namespace Edit
