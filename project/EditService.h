#pragma once
// The edit service: owner of the project, the model lock and the recovery files.
// First form: the process-wide restart and recovery flags and the scene names of the project.
#include <cstdint>
#include <map>
#include <string>

namespace Edit {

// Set by restartApplication after it saved the restart project and posted WM_QUIT.
extern bool restarting;
// Set when an exception escaped the message loop or recovery was requested.
extern bool recovering;

class EditService {
public:
    EditService() = default;
    EditService(const EditService&) = delete;
    EditService& operator=(const EditService&) = delete;

    void clearBackupTimer() {}
    void applicationRecovery() {}

    // The scene's name, or an empty text when the project has no such scene.
    std::wstring getSceneName(int32_t id) const {
        auto it = sceneNames.find(id);
        return it == sceneNames.end() ? std::wstring() : it->second;
    }
    // The id of the scene of that name, or -1.
    int32_t findSceneByName(const std::wstring& name) const {
        for (const auto& [id, sceneName] : sceneNames)
            if (sceneName == name) return id;
        return -1;
    }
    bool hasScene(int32_t id) const { return sceneNames.count(id) != 0; }

    // The scenes of the open project by id (the project model replaces this table).
    std::map<int32_t, std::wstring> sceneNames;
};

}  // namespace Edit
