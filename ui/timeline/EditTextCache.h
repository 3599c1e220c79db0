#pragma once
// The texts of the timeline window (object names, layer names, time labels), each laid out and
// drawn once into a shared bitmap page and copied from there at every paint: a Direct2D text
// draw lays the text out and renders its glyphs again at each call, the slowest part of
// painting thousands of names.
#include <d2d1_1.h>
#include <dwrite.h>
#include <wrl/client.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "media/RenderTarget.h"

namespace Component {

class EditTextCache {
public:
    // Draws the text with its top left at (x, y), cut to the width and height: from the page
    // when it is there or can be put there, else straight with the format.
    void draw(Media::RenderTarget& drawing, IDWriteTextFormat* format, const std::wstring& text, ID2D1Brush* brush,
              float x, float y, float width, float height);
    // Forgets every name (the font or the colours changed).
    void clear();
    size_t size() const { return entries_.size(); }

    static constexpr uint32_t kPageWidth = 2048, kPageHeight = 1024, kMaxPages = 4;

private:
    struct Key {
        std::wstring text;
        const void* brush;
        const void* format;
        bool operator==(const Key& o) const { return brush == o.brush && format == o.format && text == o.text; }
    };
    struct KeyHash {
        size_t operator()(const Key& k) const {
            return std::hash<std::wstring>()(k.text) ^ (std::hash<const void*>()(k.brush) * 31) ^
                   (std::hash<const void*>()(k.format) * 131);
        }
    };
    struct Entry {
        uint32_t page, x, y, width, height;
    };
    struct Page {
        Microsoft::WRL::ComPtr<ID2D1BitmapRenderTarget> target;
        Microsoft::WRL::ComPtr<ID2D1Bitmap> bitmap;
        uint32_t shelfX = 0, shelfY = 0, shelfHeight = 0;
    };

    bool add(ID2D1RenderTarget* target, IDWriteTextFormat* format, const Key& key, ID2D1Brush* brush, Entry& entry);
    bool place(ID2D1RenderTarget* target, uint32_t width, uint32_t height, Entry& entry);
    bool newPage(ID2D1RenderTarget* target);

    ID2D1RenderTarget* owner_ = nullptr;
    std::unordered_map<Key, Entry, KeyHash> entries_;
    std::vector<Page> pages_;
};

}  // namespace Component
