#pragma once
// Copied objects detached from any scene, with their layers and frames as they were: the
// object clipboard, the content of an alias of several objects and what plug-ins paste.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/Hash.h"

namespace System {
class IniFile;
}

namespace Edit {

class LayerObjectManager;
class Object;
class UpdateSection;

class ObjectList {
public:
    struct Span {
        int32_t start, end;
    };
    struct LayerHash {
        size_t operator()(int32_t layer) const { return System::fnv1a(&layer, sizeof layer); }
    };

    // Appends a copy that refers to the source's group without joining it.
    void push(const std::shared_ptr<Object>& object);
    void getRange();
    // Whether the objects fit into the scene moved by both offsets; a collision moves
    // frameOffset behind the colliding object and gives false.
    bool canPlace(const LayerObjectManager& scene, int32_t layerOffset, int32_t& frameOffset) const;
    bool canPlace(int32_t layerOffset, int32_t& frameOffset) const;  // the displayed scene
    // The same at the objects' own frames; a collision adds 1 to layerOffset.
    bool canPlaceAtLayer(const LayerObjectManager& scene, int32_t& layerOffset) const;
    bool canPlaceAtLayer(int32_t& layerOffset) const;
    // Creates the copies in the section's scene, with undo; gives the first new object.
    std::shared_ptr<Object> pasteToScene(UpdateSection& section, int32_t layerOffset, int32_t frameOffset,
                                         bool focusFirst);
    std::shared_ptr<Object> paste(int32_t layerOffset, int32_t frameOffset, bool focusFirst);
    // A list from an alias of several objects (sections "0", "1", ... with their effects).
    static std::unique_ptr<ObjectList> loadFromIni(System::IniFile& file);

    std::vector<std::shared_ptr<Object>> objects;
    int32_t minLayer = 0, maxLayer = 0;
    int32_t minFrame = 0, maxFrame = 0;
    std::unordered_map<int32_t, Span, LayerHash> layerRanges;
};

}  // namespace Edit
