#pragma once
// The wipe patterns: seven built-in shapes and every PNG image of "%Transition%". For a frame
// size and a progress from 0 to 1 an entry renders a mask whose alpha says how far the wipe has
// come at each pixel.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Media {
class ResourceBuffer;
}

namespace Resource {

class PathData;

class Transition {
public:
    enum Mode : int32_t { kFigure = 0, kClock = 1, kHorizontal = 2, kVertical = 3 };

    Transition(std::wstring name, const PathData* figure, float scale, Mode mode)
        : name(std::move(name)), figure(figure), scale(scale), mode(mode) {}
    // An image pattern.
    Transition(std::wstring name, std::wstring file) : name(std::move(name)), file(std::move(file)) {}

    // A new width x height mask in the effect format, or none for a zero size, an image that
    // cannot be had or a failed drawing. fit: figures grow as squares over the longer side;
    // images keep their proportions and fill the frame.
    std::shared_ptr<Media::ResourceBuffer> createMaskBuffer(int32_t width, int32_t height, float progress, int32_t blur,
                                                            bool fit) const;
    std::shared_ptr<Media::ResourceBuffer> createImageMask(int32_t width, int32_t height, float progress, int32_t blur,
                                                           bool fit) const;
    // How many times image patterns were read from their files in this run (each file is read
    // once while it stays unchanged and among the few used last).
    static uint64_t imageDecodes();
    // Lets go of the decoded images: their textures must go before the GPU device does, so the
    // resource service drops them as it ends.
    static void releaseImages();

    std::wstring name;
    const PathData* figure = nullptr;  // none for an image pattern
    float scale = 1.0f;
    std::wstring file;
    Mode mode = kFigure;

private:
    std::shared_ptr<Media::ResourceBuffer> createFigureMask(int32_t width, int32_t height, float progress, int32_t blur,
                                                            bool fit) const;
};

class TransitionList {
public:
    // The built-in wipes, then the PNG files of the transition folder in sorted order.
    void load();

    std::vector<Transition> transitions;
    std::map<int32_t, std::wstring> names;  // position to name: the pattern items' choices

    // The list of the running program, filled on first use.
    static TransitionList& shared();
};

// For effects that offer the wipe patterns: the running program's list.
class TransitionResource {
public:
    TransitionResource() : transitionList(&TransitionList::shared()) {}
    TransitionList* transitionList;
};

}  // namespace Resource
