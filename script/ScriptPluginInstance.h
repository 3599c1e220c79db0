#pragma once
// One run of a script: what the run works on (the render context, the object image, the effect
// or movement whose script runs), the object variables exchanged with the script before and
// after it runs, and the current run that the functions given to scripts reach.
#include <cstdint>
#include <memory>
#include <string>

namespace Media {
class ResourceBuffer;
class ImageBuffer;
}
namespace Render {
class RenderObject;
struct SectionTime;
}  // namespace Render
namespace Effect {
class ScriptEffect;
class ScriptMovement;
class EffectItemNumber;
struct ScriptData;
}  // namespace Effect

namespace Plugin {

class ScriptPluginInstance {
public:
    using Buffer = std::shared_ptr<Media::ResourceBuffer>;

    virtual ~ScriptPluginInstance() = default;
    ScriptPluginInstance(const ScriptPluginInstance&) = delete;
    ScriptPluginInstance& operator=(const ScriptPluginInstance&) = delete;

    virtual void executeEffect(const std::string& text);
    virtual double executeMovement(const std::string& text);
    // Writes the object's fields into obj; reads the placement back after the run.
    virtual void setObjectVariables();
    virtual void getObjectVariables();
    virtual void setScriptVariables();
    // Field access on the table at the top of the stack.
    virtual double getFieldNumber(const char* name);
    virtual void setFieldNumber(const char* name, double value);
    virtual void setFieldBoolean(const char* name, bool value);

    // The innermost run alive, or null outside runs (read only under the script lock).
    static ScriptPluginInstance* current() { return current_; }

    Effect::ScriptEffect& getEffect() const;
    Render::RenderObject& getRenderVideoTarget() const;
    // The movement run's movement, number item and section; throw "not movement script." elsewhere.
    const Effect::ScriptMovement& getMovement() const;
    const Effect::EffectItemNumber& getEffectItem() const;
    const Render::SectionTime& getTargetSection() const;

    // Takes the image as the run's object image (none releases it).
    void setObjectImage(Buffer image) { objectImage_ = std::move(image); }
    Buffer takeObjectImage() { return std::move(objectImage_); }
    const Buffer& objectImage() const { return objectImage_; }
    const std::wstring& message() const { return message_; }
    void appendMessage(const std::wstring& text) { message_ += text; }
    const Effect::ScriptData* scriptInformation() const { return script_; }
    // A script path as given when it names a drive, else relative to the script's folder.
    std::wstring resolveScriptPath(const std::string& path) const;
    // The run's context: the object's render context, also for movement runs (null outside runs).
    const Render::RenderObject* context() const { return context_; }
    const Effect::EffectItemNumber* movementItem() const { return movementItem_; }
    bool hasRenderTarget() const { return target_ != nullptr; }
    // The performance-counter value taken just before the script's protected call.
    int64_t runStart() const { return runStart_; }

    // The pixel functions' options and the snapshot their reads come from: taken again when the
    // read target changes, dropped by writes that replace a whole image.
    struct PixelOptions {
        int32_t type = 0;  // 0 colour integer and alpha, 1 rgb, 2 yc
        bool readFrame = false;
        bool writeFrame = false;
        int32_t blend = -1;
    };
    PixelOptions pixelOptions;
    struct Snapshot {
        std::shared_ptr<Media::ImageBuffer> image;  // 8-bit BGRA, straight colour
        const void* source = nullptr;
    };
    Snapshot snapshot;
    void dropSnapshot() { snapshot = {}; }
    // Reads the obj fields back and publishes them again, so obj.w and obj.h follow a new image.
    void republishObjectVariables() {
        getObjectVariables();
        setObjectVariables();
    }

    // Where obj.draw draws: the "tempbuffer" image, or none for the frame.
    Buffer drawTarget;
    float sceneChangeProgress = 0;
    uint8_t drewToFrame = 0;

protected:
    ScriptPluginInstance() = default;

    const Render::RenderObject* context_ = nullptr;
    Render::RenderObject* target_ = nullptr;  // effect runs only
    Buffer objectImage_;
    std::wstring message_;
    const Effect::ScriptData* script_ = nullptr;
    Effect::ScriptEffect* effect_ = nullptr;
    const Effect::ScriptMovement* movement_ = nullptr;
    const Effect::EffectItemNumber* movementItem_ = nullptr;
    const Render::SectionTime* targetSection_ = nullptr;
    int64_t runStart_ = 0;

    static inline ScriptPluginInstance* current_ = nullptr;
};

}  // namespace Plugin
