#pragma once
// The open project: its scenes by id, the displayed and previewed scene, the data general
// plug-ins keep in it and the scene clipboard. Owned by the edit service.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Hash.h"

namespace System {
class IniFile;
}

namespace Edit {

class Scene;

class Project {
public:
    struct IdHash {
        size_t operator()(int32_t id) const { return System::fnv1a(&id, sizeof id); }
    };
    using PluginEntries = std::unordered_map<std::string, std::string, System::Fnv1aHash, std::equal_to<>>;

    Project();
    ~Project();
    Project(const Project&) = delete;
    Project& operator=(const Project&) = delete;

    std::shared_ptr<Scene> findScene(int32_t id) const;
    // The scene with that id, made with the next display order when it is missing.
    std::shared_ptr<Scene> getOrCreateScene(int32_t id);
    int32_t getNewSceneId() const;
    void deleteScene(int32_t id);
    void clear();
    std::vector<std::shared_ptr<Scene>> getSortedSceneList() const;
    void insertSceneOrderBefore(Scene& scene, Scene* reference);
    void insertSceneOrderAfter(Scene& scene, Scene* reference);
    // Root first with 0, the others 1, 2, ... in display order.
    void renumberSceneOrders();

    // Project and scene files.
    void saveProjectFile(const std::wstring& path);
    void loadProjectFile(const std::wstring& path);
    void saveSceneFile(const std::wstring& path, const Scene& scene);
    void loadSceneFile(const std::wstring& path, Scene& scene);
    // Moves item file paths under the old project folder to the new one, after asking once.
    void updateEffectItemFilePath(const std::wstring& newPath, const std::wstring& oldPath);

    std::wstring path;
    int32_t displaySceneId = 0;
    int32_t previewSceneId = 0;
    std::unordered_map<int32_t, std::shared_ptr<Scene>, IdHash> scenes;
    std::unordered_map<std::string, PluginEntries, System::Fnv1aHash, std::equal_to<>> pluginData;
    std::shared_ptr<Scene> copiedScene;

private:
    int32_t nextDisplayOrder() const;
    // Each reader adds one line per value or object it had to leave out.
    void readLayerSections(System::IniFile& file, Scene* only, std::vector<std::wstring>& problems);
    void readObjectSections(System::IniFile& file, Scene* only, std::vector<std::wstring>& problems);
};

}  // namespace Edit
