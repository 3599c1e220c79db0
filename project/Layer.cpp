/*
 * Formats an object's place for messages; layer index 0 reads "layer 1".
 */
#include "project/Layer.h"

namespace Edit {

std::wstring objectPlaceText(int32_t sceneId, int32_t layerIndex) {
    return L"scene " + std::to_wstring(sceneId) + L", layer " + std::to_wstring(int64_t(layerIndex) + 1);
}

}  // namespace Edit
