#pragma once
// Items that hold paths and references: a file, a folder, a figure or image file, a mask
// (figure, scene, image file or script buffer) and a pattern medium (image, video or scene).
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemSelect.h"

namespace Media {
class ResourceBuffer;
}
namespace Render {
class RenderObject;
}

namespace Effect {

class EffectItemFile : public EffectItem {
public:
    // The filter is the open dialog's NUL-separated list of description and pattern pairs.
    EffectItemFile(ItemList& owner, std::wstring name, const wchar_t* filter, std::wstring defaultPath = {});

    void copyFrom(const EffectItem& other) override { path = other.to<EffectItemFile>().path; }
    bool equals(const EffectItem& other) const override { return path == other.to<EffectItemFile>().path; }
    std::unique_ptr<EffectItem> clone() const override {
        return std::unique_ptr<EffectItem>(new EffectItemFile(*this));
    }
    std::string toString() const override;
    void fromString(std::string_view text) override;
    const wchar_t* getFilePath() const override { return path.c_str(); }
    void setFilePath(const std::wstring& newPath) override;

    const wchar_t* filter;
    std::wstring path;  // stored expanded
    int32_t extra = 0;
    // What the row shows while the path is empty, as one of the effect's own texts; null shows
    // that nothing is chosen.
    const wchar_t* emptyText = nullptr;

protected:
    EffectItemFile(const EffectItemFile&) = default;
};

class EffectItemFolder : public EffectItem {
public:
    EffectItemFolder(ItemList& owner, std::wstring name, std::wstring defaultFolder = {});

    void copyFrom(const EffectItem& other) override { path = other.to<EffectItemFolder>().path; }
    bool equals(const EffectItem& other) const override { return path == other.to<EffectItemFolder>().path; }
    std::unique_ptr<EffectItem> clone() const override {
        return std::unique_ptr<EffectItem>(new EffectItemFolder(*this));
    }
    std::string toString() const override;
    void fromString(std::string_view text) override;
    void setFilePath(const std::wstring& newPath) override;

    std::wstring path;

protected:
    EffectItemFolder(const EffectItemFolder&) = default;
};

// A choice out of a list, or a file (key -1).
class EffectItemComboFile : public EffectItem {
public:
    using SharedList = EffectItemSelect::SharedList;

    EffectItemComboFile(ItemList& owner, std::wstring name, std::shared_ptr<SharedList> list, int32_t key,
                        uint8_t type)
        : EffectItem(owner, type, std::move(name)), list(std::move(list)), key(key) {}

    void copyFrom(const EffectItem& other) override;
    bool equals(const EffectItem& other) const override;
    std::unique_ptr<EffectItem> clone() const override {
        return std::unique_ptr<EffectItem>(new EffectItemComboFile(*this));
    }
    std::string toString() const override;
    void fromString(std::string_view text) override;
    void fromTboParameter(std::string_view text, std::string_view legacyKey, const wchar_t* effectName,
                          bool converted) override;
    const wchar_t* getFilePath() const override { return path.c_str(); }
    void setFilePath(const std::wstring& newPath) override;

    std::shared_ptr<SharedList> list;
    int32_t key;  // -1: the path is used
    std::wstring path;
    // The file dialog's filter list (NUL-separated pairs); empty: the image readers' files.
    std::wstring fileFilter;

protected:
    EffectItemComboFile(const EffectItemComboFile&) = default;
};

// A built-in figure or an SVG file, over the figure list.
class EffectItemFigureSelect : public EffectItemComboFile {
public:
    // The figure of that name, else figure 1.
    EffectItemFigureSelect(ItemList& owner, std::wstring name, const wchar_t* figureName = nullptr,
                           uint8_t type = kItemFigureSelect);
};

// Seconds since the render object's first frame, at the pace of the scene being rendered.
double secondsIntoObject(const Render::RenderObject& context);

// A mask: a built-in figure (key), a scene, an image file or ("*name") a buffer a script stored.
class EffectItemMaskSelect : public EffectItem {
public:
    using SharedList = EffectItemSelect::SharedList;

    // lengthLink: the effect's check "シーンの長さを合わせる", or null.
    EffectItemMaskSelect(ItemList& owner, std::wstring name, EffectItemCheck* lengthLink = nullptr);

    void copyFrom(const EffectItem& other) override;
    bool equals(const EffectItem& other) const override;
    std::unique_ptr<EffectItem> clone() const override {
        return std::unique_ptr<EffectItem>(new EffectItemMaskSelect(*this));
    }
    std::string toString() const override;
    void fromString(std::string_view text) override;
    const wchar_t* getFilePath() const override { return path.c_str(); }
    void setFilePath(const std::wstring& newPath) override;
    // Refers to a scene of the project (or none when it has no such scene).
    void setScene(int32_t id);

    // The mask of a render as a picture whose brightness is the mask: a figure filled white at
    // width x height, an image file, a scene's frame or a buffer a script stored ("*name") at their
    // own sizes; none when the source is missing or unreadable, or the scene's frame is not cached
    // yet. The picture may be shared with a cache: read it, never draw into it.
    std::shared_ptr<Media::ResourceBuffer> getMaskImage(Render::RenderObject& context, int32_t width,
                                                        int32_t height) const;
    // Starts reading the image file, or rendering the scene's frame, ahead of the frame.
    void preload(const Render::RenderObject& context) const;
    // Seconds into the referred scene at the render's frame: the object's own time at the rendered
    // scene's pace, or with the length check set the whole scene stretched over the object.
    double getSceneTime(const Render::RenderObject& context) const;

    std::shared_ptr<SharedList> list;
    int32_t key = -1;
    int32_t scene = -1;
    std::wstring path;
    EffectItemCheck* lengthLink;

protected:
    EffectItemMaskSelect(const EffectItemMaskSelect&) = default;
};

// The image, video or scene of a pattern.
class EffectItemMediaFile : public EffectItem {
public:
    EffectItemMediaFile(ItemList& owner, std::wstring name);

    void copyFrom(const EffectItem& other) override;
    bool equals(const EffectItem& other) const override;
    std::unique_ptr<EffectItem> clone() const override {
        return std::unique_ptr<EffectItem>(new EffectItemMediaFile(*this));
    }
    std::string toString() const override;
    void fromString(std::string_view text) override;
    const wchar_t* getFilePath() const override { return path.c_str(); }
    void setFilePath(const std::wstring& newPath) override;

    // The picture for the context's time: a still image file through the video-memory cache, or the
    // video file's or named scene's frame at the object's time (with `loop`, repeating over the
    // source's length; without it a video holds its last frame) through the image cache. None when
    // the item names nothing, the file cannot be read or the scene's frame is not rendered yet.
    std::shared_ptr<Media::ResourceBuffer> loadImage(Render::RenderObject& context, bool loop) const;
    // Starts loading the picture that loadImage will ask for.
    void preload(Render::RenderObject& context, bool loop) const;
    // Whether the item names a file with one of the input service's image extensions.
    bool isStillImage() const;

    std::wstring filter;  // the input service's image and video filters
    std::wstring path;
    int32_t scene = -1;
    int32_t frameCount = 0;  // 0: not known yet

protected:
    EffectItemMediaFile(const EffectItemMediaFile&) = default;
};

}  // namespace Effect
