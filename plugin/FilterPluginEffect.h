#pragma once
// The effect a filter plug-in adds: items made from the plug-in's item records, whose current
// values are written back into those records before every call, and the video and audio calls
// with the host's picture and sample functions. Calls run on the single video or audio object
// worker, so the records behind the functions are process-wide.
#include <memory>
#include <string>
#include <vector>

#include "effect/EffectBase.h"
#include "plugin/FilterPlugin.h"

namespace Plugin {

class FilterPluginEffect : public Effect::EffectBase {
public:
    // Builds the items; throws "invalid item type" for a record of an unknown type.
    explicit FilterPluginEffect(FilterPlugin& plugin);
    ~FilterPluginEffect() override;

    Buffer inputVideo(Render::RenderObject& context) override;
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override;
    Audio inputAudio(Render::RenderObject& context) override;
    Audio filterAudio(Render::RenderObject& context, Audio input) override;
    bool isSupportedFile(const std::wstring& path) const override;
    std::shared_ptr<EffectBase> create() const override { return std::make_shared<FilterPluginEffect>(plugin_); }

private:
    struct Record;
    void updateTableItems(const Render::RenderObject& context);
    Buffer runVideo(Render::RenderObject& context, Buffer image, const char* place);
    Audio runAudio(Render::RenderObject& context, Audio block, const char* place);

    FilterPlugin& plugin_;
    std::vector<void*> records_;  // the plug-in's item records, one per item
    std::vector<std::unique_ptr<Effect::EffectItem>> owned_;
};

}  // namespace Plugin
