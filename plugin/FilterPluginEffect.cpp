/*
 * Presents a filter plug-in as an effect. The constructor turns the plug-in's item records into
 * effect items, keeping records_ and owned_ paired by index, and updateTableItems writes the
 * items' current values back into those records before a run. runVideo and runAudio then fill the
 * process-wide video or audio state, lend the plug-in host functions that work on it, and take the
 * resulting image or block out again. As that state exists once for each kind, a run must end
 * before another of its kind begins.
 */
#include "plugin/FilterPluginEffect.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "core/FileName.h"
#include "core/Log.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemData.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "effect/EffectItemText.h"
#include "media/AudioBuffer.h"
#include "plugin/CommonPluginService.h"
#include "media/Direct3DService.h"
#include "media/ImageBuffer.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "media/ResourceService.h"
#include "media/ShaderSet.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "render/RenderObject.h"

namespace Plugin {

// What the host copied out of one item record of the plug-in.
struct FilterPluginEffect::Record {
    // These are copies, so the items can be built after the guarded read has ended.
    std::wstring type, name, text, filter;
    double number[4] = {};
    int integer = 0;
    bool flag = false;
    std::vector<std::pair<std::wstring, int>> choices;
    std::vector<uint8_t> data;
    // Kept even when the bytes were not copied: the item is then made with this size and no
    // initial contents.
    int dataSize = 0;
    EditCallback callback = nullptr;  // a button's edit callback
};

namespace {

// Limit for each side. At 4 bytes a pixel the largest image takes 1 GiB.
constexpr int kMaxImageSize = 16384;


// Reads a member by byte offset; memcpy makes no demand on the record's alignment. The offsets
// used below rest on 8-byte pointers: type at 0, name at 8, value from 16.
template <class T>
T field(const void* record, size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const char*>(record) + offset, sizeof value);
    return value;
}

// VirtualQuery describes a run of pages with the same attributes, and the whole range must lie
// inside that run. Guard pages are refused because touching one raises an exception.
bool writable(const void* address, size_t size) {
    MEMORY_BASIC_INFORMATION info{};
    if (!VirtualQuery(address, &info, sizeof info) || info.State != MEM_COMMIT) return false;
    const DWORD ok = PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    const auto end = static_cast<const char*>(address) + size;
    return (info.Protect & ok) && !(info.Protect & PAGE_GUARD) &&
           end <= static_cast<const char*>(info.BaseAddress) + info.RegionSize;
}

// The host side of the two process-wide records handed to plug-ins.
struct VideoCall {
    // Set by runVideo and cleared when it leaves; the host functions below must cope with null
    // outside a run.
    Render::RenderObject* context = nullptr;
    Effect::EffectBase::Buffer image;
    SCENE_INFO scene{};
    OBJECT_INFO object{};
    FILTER_PROC_VIDEO proc{};
} video;

struct AudioCall {
    Render::RenderObject* context = nullptr;
    // Null at the start of an input run; channelOf creates it at the first read or write.
    Effect::EffectBase::Audio block;
    SCENE_INFO scene{};
    OBJECT_INFO object{};
    FILTER_PROC_AUDIO proc{};
} audio;

// Draws into a separate buffer, so the current image keeps its premultiplied colours. The plug-in
// must provide at least width × height × 4 bytes, by the sizes in its object record.
void readImage(void* rgba) {
    hostBoundary([&] {
        if (!video.image || !rgba) return;
        Media::ResourceBuffer& image = *video.image;
        Media::RenderBuffer straight(DXGI_FORMAT_R8G8B8A8_UNORM);
        straight.createTexture2D(image.width, image.height);
        Resource::ResourceService::Get().shaderSet->unpremultiply.draw(straight, image);
        straight.copyToRGBA(rgba);
    });
}

// Replaces the current image's pixels, and the image itself when the size differs. A refused size
// leaves the current image as it was.
void writeImage(const void* rgba, int width, int height) {
    hostBoundary([&] {
        if (width <= 0 || height <= 0 || width > kMaxImageSize || height > kMaxImageSize) {
            System::Log::warn("Plugin::FilterPluginEffect::writeImage", "invalid image size %dx%d.", width, height);
            return;
        }
        if (!video.image || int(video.image->width) != width || int(video.image->height) != height) {
            video.image = std::make_shared<Media::ResourceBuffer>(uint32_t(width), uint32_t(height));
            // The plug-in holds a pointer to this record, so it sees the new size at once.
            video.object.width = width;
            video.object.height = height;
        }
        // Null pixels are a request to set the size only.
        if (!rgba) return;
        auto pixels = Media::ImageBuffer::create(DXGI_FORMAT_R8G8B8A8_UNORM, uint32_t(width), uint32_t(height));
        // Rows are copied one by one because the image's row spacing may differ from the plug-in's
        // tight width × 4. With width 100, row 2 is read from byte 800.
        for (int y = 0; y < height; ++y)
            std::memcpy(pixels->row(uint32_t(y)), static_cast<const uint8_t*>(rgba) + size_t(y) * width * 4, size_t(width) * 4);
        Media::ResourceConvert().convert(*pixels, *video.image, {});
    });
}

// The plug-in can use the texture with Direct3D calls of its own, after which the cached bound
// state would no longer be true; it is emptied first. The pointer is borrowed, and writeImage with
// another size replaces the texture behind it.
ID3D11Texture2D* imageTexture() {
    return hostBoundary([] {
        Media::Direct3DService::Get().boundStateCache = {};
        return video.image ? video.image->texture.Get() : nullptr;
    }, static_cast<ID3D11Texture2D*>(nullptr));
}

// The frame the walk is composing, so a plug-in can draw into it or read what lies below.
ID3D11Texture2D* frameTexture() {
    return hostBoundary([] {
        Media::Direct3DService::Get().boundStateCache = {};
        // Needs a current image as well as a context, so an input plug-in gets null here until it
        // has called writeImage.
        Media::RenderBuffer* frame = video.image && video.context ? video.context->baseView.target : nullptr;
        return frame ? frame->texture.Get() : nullptr;
    }, static_cast<ID3D11Texture2D*>(nullptr));
}

// Returns the samples of channel 0, or of channel 1 for any other number. When the run has no
// block yet, a two-channel one is made with the frame's sample count.
float* channelOf(int channel) {
    auto& block = audio.block;
    if (!block) {
        const int count = audio.context ? audio.context->frameSampleCount : 0;
        block = std::make_shared<Media::AudioBuffer>(count, 2);
        // Starts as silence, so reading before writing gives zeros and a channel that is never
        // written stays silent.
        for (int c = 0; c < 2; ++c) std::memset(block->getChannelData(c), 0, sizeof(float) * size_t(count));
        audio.object.sample_num = count;
        audio.object.channel_num = 2;
    }
    return block->getChannelData(channel == 0 ? 0 : 1);
}

void readSamples(float* samples, int channel) {
    hostBoundary([&] {
        // Must come before audio.block is used, as it may be what creates the block. This happens
        // even when samples is null.
        const float* from = channelOf(channel);
        if (samples) std::memcpy(samples, from, sizeof(float) * size_t(audio.block->sampleNum));
    });
}

// The plug-in's array must hold a full block, since sample_num floats are read from it whatever
// the plug-in meant to change.
void writeSamples(const float* samples, int channel) {
    hostBoundary([&] {
        float* to = channelOf(channel);
        if (samples) std::memcpy(to, samples, sizeof(float) * size_t(audio.block->sampleNum));
    });
}

// Without a scene the record is left all zero.
void fillScene(SCENE_INFO& scene, const Render::RenderObject& context) {
    scene = {};
    if (!context.scene) return;
    scene = {context.scene->width, context.scene->height, context.scene->videoRate, context.scene->videoScale,
             context.scene->audioRate};
}

void fillObject(OBJECT_INFO& info, const Render::RenderObject& context, int64_t effectId, int sampleRate) {
    info = {};
    info.effect_id = effectId;
    info.flag = context.filterObjectMode ? 1 : 0;
    const Edit::Object* object = context.object.get();
    // Without an object only the effect id and the flag are filled in.
    if (!object) return;
    info.id = int64_t(object->serial);
    const int offset = context.frameOffset;
    info.frame = context.frame - object->start - offset;
    info.frame_total = object->end - object->start - offset + 1;
    // Falls back to 30/1 without a scene, so the divisions below have a usable rate.
    const double rate = context.scene ? context.scene->videoRate : 30, scale = context.scene ? context.scene->videoScale : 1;
    info.time = (context.time - object->start - offset) * scale / rate;
    info.time_total = info.frame_total * scale / rate;
    // runVideo passes 0, which leaves sample_total at 0.
    if (sampleRate > 0) {
        // Each boundary is rounded by itself, so neighbouring objects share the same edge. At
        // 44100 Hz and 30000/1001, frame 0 has 1471 samples and frame 1 has 2943 - 1471 = 1472.
        auto at = [&](double frame) { return int64_t(std::llround(sampleRate * frame * scale / rate)); };
        info.sample_total = at(object->end + 1) - at(object->start);
    }
}

// Characters of a filter list up to and with its closing empty text.
size_t filterLength(const wchar_t* filter) {
    // Stops at the first of two nulls in a row. For "A", null, "*.a", null, null that is index 5,
    // and adding 2 gives all 7 characters.
    size_t n = 0;
    while (filter && (filter[n] || filter[n + 1])) ++n;
    return filter ? n + 2 : 0;
}

}  // namespace

// Holds the plug-in by reference, so the plug-in must outlive the effect. An unknown item type or
// a negative data size throws, and no effect is made.
FilterPluginEffect::FilterPluginEffect(FilterPlugin& plugin)
    : EffectBase(plugin.name.c_str(), plugin.kind, plugin.media, plugin.label.c_str()), plugin_(plugin) {
    // Bit 8 counts for filters only; an input that sets it is treated as if it had not.
    filterObject = (plugin.table.flag & 8) && plugin.kind == 3 ? 1 : 0;
    // The records are read inside the guard; the items are made afterwards, outside it.
    std::vector<Record> records;
    const char* place = "Plugin::FilterPluginEffect::FilterPluginEffect";
    plugin_.call("table.items", place, [&] {
        const void* const* list = plugin_.table.items;
        // The list ends at a null entry, and no more than 1024 items are taken from it.
        for (size_t i = 0; list && list[i] && i < 1024; ++i) {
            const void* r = list[i];
            Record record;
            record.type = copyPluginText(field<const wchar_t*>(r, 0), 16);
            record.name = copyPluginText(field<const wchar_t*>(r, 8));
            const std::wstring& t = record.type;
            if (t == L"track")
                for (int k = 0; k < 4; ++k) record.number[k] = field<double>(r, 16 + 8 * size_t(k));
            else if (t == L"check" || t == L"group") record.flag = field<bool>(r, 16);
            else if (t == L"color" || t == L"select") record.integer = field<int>(r, 16);
            else if (t == L"text" || t == L"string" || t == L"folder" || t == L"file")
                record.text = copyPluginText(field<const wchar_t*>(r, 16), 65536);
            if (t == L"file") {
                const wchar_t* filter = field<const wchar_t*>(r, 24);
                // Copies across single nulls, which separate the parts of the list, and stops at a
                // double one.
                for (size_t n = 0; filter && n < 65536 && (filter[n] || filter[n + 1]); ++n) record.filter += filter[n];
                // Puts the closing nulls back, also when the filter was null or was cut at 65536,
                // so filterLength always finds an end.
                record.filter += std::wstring(2, L'\0');
            } else if (t == L"select") {
                const char* entry = field<const char*>(r, 24);
                // Entries are 16 bytes apart, with a name pointer at 0 and an int at 8; a null
                // name closes the list.
                for (int k = 0; entry && k < 1024; ++k, entry += 16) {
                    const wchar_t* name = field<const wchar_t*>(entry, 0);
                    if (!name) break;
                    record.choices.emplace_back(copyPluginText(name), field<int>(entry, 8));
                }
            } else if (t == L"button") {
                record.callback = field<EditCallback>(r, 16);
            } else if (t == L"data") {
                const void* bytes = field<const void*>(r, 16);
                record.dataSize = field<int>(r, 24);
                if (bytes && record.dataSize > 0 && record.dataSize <= 65536)
                    record.data.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + record.dataSize);
            }
            // Added in step with records, which gives item i and record i the same index. The
            // const is dropped because updateTableItems writes values here, after checking that
            // the memory allows it.
            records_.push_back(const_cast<void*>(r));
            records.push_back(std::move(record));
        }
    });
    for (const Record& r : records) {
        std::unique_ptr<Effect::EffectItem> item;
        if (r.type == L"track") {
            item = std::make_unique<Effect::EffectItemNumber>(items, r.name, r.number[0], r.number[1], r.number[2], r.number[3]);
        } else if (r.type == L"check") {
            item = std::make_unique<Effect::EffectItemCheck>(items, r.name, r.flag);
        } else if (r.type == L"color") {
            item = std::make_unique<Effect::EffectItemColor>(items, r.name, uint32_t(r.integer));
        } else if (r.type == L"select") {
            auto list = Effect::EffectItemSelect::SharedList::createSharedList();
            for (const auto& [label, value] : r.choices) list->addItem(value, label);
            item = std::make_unique<Effect::EffectItemSelect>(items, r.name, r.integer, list);
        } else if (r.type == L"text") {
            item = std::make_unique<Effect::EffectItemText>(items, r.name, r.text);
        } else if (r.type == L"string") {
            item = std::make_unique<Effect::EffectItemString>(items, r.name, r.text);
        } else if (r.type == L"file") {
            // The filter text lives with the plug-in, which outlives every item.
            const std::wstring& filter = plugin_.fileFilters.try_emplace(r.name, r.filter).first->second;
            // Entries of a std::map do not move, so this pointer stays good while further filters
            // are added. try_emplace keeps the text stored first for an item name, so later
            // effects do not disturb items already using it.
            item = std::make_unique<Effect::EffectItemFile>(items, r.name, filter.c_str(), r.text);
        } else if (r.type == L"folder") {
            item = std::make_unique<Effect::EffectItemFolder>(items, r.name, r.text);
        } else if (r.type == L"data") {
            // Checked before the cast, which would turn -1 into the largest size_t.
            if (r.dataSize < 0) throw System::makeException(place, "invalid item size");
            item = std::make_unique<Effect::EffectItemData>(items, r.name, size_t(r.dataSize),
                                                            r.data.empty() ? nullptr : r.data.data());
        } else if (r.type == L"group") {
            // The item takes the opposite sense of the record's flag.
            item = std::make_unique<Effect::EffectItemGroupLabel>(items, r.name, !r.flag);
        } else if (r.type == L"button") {
            // Guarded as every call into this plug-in: after a fault its module is called no more.
            item = std::make_unique<Effect::EffectItemButton>(items, r.name, [plugin = &plugin_, callback = r.callback] {
                // Looked up at each press rather than stored; with no service or no callback the
                // button does nothing.
                auto* service = CommonPluginService::current();
                if (!callback || !service) return;
                service->callEditSection([&](EDIT_SECTION* edit) {
                    plugin->call("callback", "Plugin::CommonPluginService::callEditSection", [&] { callback(edit); });
                });
            });
        } else {
            throw System::makeException(place, "invalid item type");
        }
        // One item per record, in the same order, as updateTableItems pairs them by index.
        owned_.push_back(std::move(item));
    }
}

FilterPluginEffect::~FilterPluginEffect() = default;

// Has to run before the plug-in's video or audio function, which reads its settings from its own
// records.
void FilterPluginEffect::updateTableItems(const Render::RenderObject& context) {
    const char* place = "Plugin::FilterPluginEffect::updateTableItems";
    // Values are taken first on the host side; the writes into the plug-in's records follow in
    // one guarded call, each only where the record can be written.
    struct Write {
        void* at;
        // Eight bytes hold the widest values written, a double or a pointer.
        unsigned char bytes[8];
        size_t size;
    };
    std::vector<Write> writes;
    auto add = [&](void* record, const void* value, size_t size) {
        // 16 is the offset from which the constructor read the item's initial value.
        Write w{static_cast<char*>(record) + 16, {}, size};
        std::memcpy(w.bytes, value, size);
        writes.push_back(w);
    };
    // Texts are handed over as pointers into the items, valid during the call.
    auto addText = [&](void* record, const std::wstring& text) {
        const wchar_t* value = text.c_str();
        // Stores the address of the characters, not the characters themselves.
        add(record, &value, sizeof value);
    };
    for (size_t i = 0; i < owned_.size() && i < records_.size(); ++i) {
        Effect::EffectItem& item = *owned_[i];
        switch (item.type) {
        case Effect::kItemNumber: {
            // Passing through float rounds the value to single precision: 0.1 arrives as
            // 0.10000000149.
            const double value = double(float(item.to<Effect::EffectItemNumber>().getValue(context)));
            add(records_[i], &value, sizeof value);
            break;
        }
        case Effect::kItemCheck:
        case Effect::kItemCheckInteger: {
            // One byte, matching the bool the constructor read; a wider write would touch the
            // bytes after it.
            const uint8_t value = item.to<Effect::EffectItemCheck>().value ? 1 : 0;
            add(records_[i], &value, 1);
            break;
        }
        case Effect::kItemColor: {
            const auto& c = item.to<Effect::EffectItemColor>();
            // Packed as 0xRRGGBB: red 255, green 128, blue 0 gives 0xFF8000.
            const int value = c.red << 16 | c.green << 8 | c.blue;
            add(records_[i], &value, sizeof value);
            break;
        }
        case Effect::kItemSelect: {
            const int value = item.to<Effect::EffectItemSelect>().value;
            add(records_[i], &value, sizeof value);
            break;
        }
        case Effect::kItemText: addText(records_[i], item.to<Effect::EffectItemText>().text); break;
        case Effect::kItemString: addText(records_[i], item.to<Effect::EffectItemString>().text); break;
        case Effect::kItemFile: addText(records_[i], item.to<Effect::EffectItemFile>().path); break;
        case Effect::kItemFolder: addText(records_[i], item.to<Effect::EffectItemFolder>().path); break;
        case Effect::kItemData: {
            const void* value = item.to<Effect::EffectItemData>().data.data();
            add(records_[i], &value, sizeof value);
            break;
        }
        // Nothing to hand over. In a button's record this offset holds the callback pointer, which
        // must not be overwritten.
        case Effect::kItemButton:
        case Effect::kItemGroupLabel: break;
        default: throw System::makeException(place, "invalid item type");
        }
    }
    plugin_.call("memcpy", place, [&] {
        for (const Write& w : writes)
            if (writable(w.at, w.size)) std::memcpy(w.at, w.bytes, w.size);
    });
}

// Lends the image to the plug-in through the shared state and returns what is there afterwards.
// Without func_proc_video the image passes through unchanged.
FilterPluginEffect::Buffer FilterPluginEffect::runVideo(Render::RenderObject& context, Buffer image, const char* place) {
    if (!plugin_.table.func_proc_video) return image;
    updateTableItems(context);
    video.context = &context;
    video.image = std::move(image);
    fillScene(video.scene, context);
    fillObject(video.object, context, id, 0);
    // Both sizes are 0 for an input until writeImage sets them.
    video.object.width = video.image ? int(video.image->width) : 0;
    video.object.height = video.image ? int(video.image->height) : 0;
    video.proc = {&video.scene, &video.object, &readImage, &writeImage, &imageTexture, &frameTexture};
    // Releases the image and context on every way out, exceptions too, so no later host call sees
    // a finished run.
    struct Clear {
        ~Clear() {
            video.image.reset();
            video.context = nullptr;
        }
    } clear;
    const bool ok = plugin_.call("table.func_proc_video", place, [&] { return plugin_.table.func_proc_video(&video.proc); });
    // The result is moved out before clear is destroyed, so the reset does not affect it. A false
    // answer from the plug-in gives null, not the input image.
    return ok ? std::move(video.image) : nullptr;
}

// Starts with no image, so the result is null unless the plug-in calls writeImage with a valid
// size.
FilterPluginEffect::Buffer FilterPluginEffect::inputVideo(Render::RenderObject& context) {
    return runVideo(context, nullptr, "Plugin::FilterPluginEffect::inputVideo");
}

FilterPluginEffect::Buffer FilterPluginEffect::filterVideo(Render::RenderObject& context, Buffer input) {
    return runVideo(context, std::move(input), "Plugin::FilterPluginEffect::filterVideo");
}

// Follows the same steps as runVideo, with the sample position and counts added to the object
// record.
FilterPluginEffect::Audio FilterPluginEffect::runAudio(Render::RenderObject& context, Audio block, const char* place) {
    if (!plugin_.table.func_proc_audio) return block;
    updateTableItems(context);
    audio.context = &context;
    audio.block = std::move(block);
    fillScene(audio.scene, context);
    fillObject(audio.object, context, id, context.sampleRate);
    audio.object.sample_index = context.frameSamplePosition;
    // Without a block this is the count channelOf will use when it creates one, so the plug-in
    // sees the right number beforehand.
    audio.object.sample_num = audio.block ? audio.block->sampleNum : context.frameSampleCount;
    audio.object.channel_num = audio.block ? audio.block->channels : 2;
    audio.proc = {&audio.scene, &audio.object, &readSamples, &writeSamples};
    struct Clear {
        ~Clear() {
            audio.block.reset();
            audio.context = nullptr;
        }
    } clear;
    const bool ok = plugin_.call("table.func_proc_audio", place, [&] { return plugin_.table.func_proc_audio(&audio.proc); });
    // For an input the block is still null here if the plug-in neither read nor wrote samples.
    return ok ? std::move(audio.block) : nullptr;
}

FilterPluginEffect::Audio FilterPluginEffect::inputAudio(Render::RenderObject& context) {
    return runAudio(context, nullptr, "Plugin::FilterPluginEffect::inputAudio");
}

FilterPluginEffect::Audio FilterPluginEffect::filterAudio(Render::RenderObject& context, Audio input) {
    return runAudio(context, std::move(input), "Plugin::FilterPluginEffect::filterAudio");
}

// The first file item alone decides; with no file item the answer is false.
bool FilterPluginEffect::isSupportedFile(const std::wstring& path) const {
    for (const auto& item : owned_)
        if (item->type == Effect::kItemFile) {
            const auto& file = item->to<Effect::EffectItemFile>();
            // Built from a length because the filter has nulls inside it, where a plain C string
            // copy would stop.
            const std::wstring filter(file.filter, file.filter + filterLength(file.filter));
            // Accepted extensions go through the same getExtension, as "x." plus the extension, so
            // both sides are compared in one form.
            const std::wstring extension = System::FileName::getExtension(path);
            for (const auto& accepted : System::FileName::getFilterExtensionList(filter))
                if (accepted == L"*" || System::FileName::getExtension(L"x." + accepted) == extension) return true;
            return false;
        }
    return false;
}

}  // namespace Plugin
