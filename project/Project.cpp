/*
 * Keeps the scenes of a project by id and, apart from that, their display order. Scene 0 is the
 * root: it can't be deleted or moved and sorts first once the orders are renumbered. Inserting a
 * scene shifts the orders behind it and may leave gaps, which renumberSceneOrders closes.
 */
#include "project/Project.h"

#include <algorithm>

#include "project/Scene.h"

namespace Edit {

Project::Project() = default;
Project::~Project() { clear(); }

std::shared_ptr<Scene> Project::findScene(int32_t id) const {
    auto it = scenes.find(id);
    return it == scenes.end() ? nullptr : it->second;
}

int32_t Project::nextDisplayOrder() const {
    // The first scene gets 0; with orders 0, 1 and 5 the next is 6.
    if (scenes.empty()) return 0;
    int32_t largest = INT32_MIN;
    for (const auto& [id, scene] : scenes) largest = std::max(largest, scene->displayOrder);
    return largest + 1;
}

std::shared_ptr<Scene> Project::getOrCreateScene(int32_t id) {
    if (auto found = findScene(id)) return found;
    auto scene = std::make_shared<Scene>(id, nextDisplayOrder());
    scenes.emplace(id, scene);
    return scene;
}

int32_t Project::getNewSceneId() const {
    int32_t id = 1;
    while (scenes.count(id)) ++id;
    return id;
}

void Project::deleteScene(int32_t id) {
    // The root and the scene on display have to stay.
    if (id == 0 || id == displaySceneId) return;
    auto it = scenes.find(id);
    if (it == scenes.end()) return;
    it->second->clearAllLayers();
    scenes.erase(it);
}

void Project::clear() {
    for (auto& [id, scene] : scenes) scene->clearAllLayers();
    pluginData.clear();
    scenes.clear();
    copiedScene.reset();
    displaySceneId = 0;
    path.clear();
}

std::vector<std::shared_ptr<Scene>> Project::getSortedSceneList() const {
    std::vector<std::shared_ptr<Scene>> list;
    for (const auto& [id, scene] : scenes) list.push_back(scene);
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a->displayOrder < b->displayOrder; });
    return list;
}

void Project::insertSceneOrderBefore(Scene& scene, Scene* reference) {
    // Nothing may stand before the root, so the scene goes right behind it.
    if (reference && reference->id == 0) return insertSceneOrderAfter(scene, reference);
    if (scene.id == 0) return;
    const int32_t n = reference ? reference->displayOrder : nextDisplayOrder();
    for (auto& [id, other] : scenes)
        if (id != 0 && other->displayOrder >= n) ++other->displayOrder;
    scene.displayOrder = n;
}

void Project::insertSceneOrderAfter(Scene& scene, Scene* reference) {
    if (scene.id == 0) return;
    const int32_t n = reference ? reference->displayOrder : nextDisplayOrder();
    // With orders 1, 2, 3 and a reference of 1, the scenes at 2 and 3 move to 3 and 4 and the
    // inserted one takes 2.
    for (auto& [id, other] : scenes)
        if (id != 0 && other->displayOrder > n) ++other->displayOrder;
    scene.displayOrder = n + 1;
}

void Project::renumberSceneOrders() {
    int32_t order = 1;
    for (auto& scene : getSortedSceneList()) scene->displayOrder = scene->id == 0 ? 0 : order++;
}

}  // namespace Edit
