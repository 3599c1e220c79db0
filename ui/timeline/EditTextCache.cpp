/*
 * Renders each text once into a transparent bitmap page and copies it from there to the window.
 * draw looks up text, brush and format; on a miss add lays the text out, place reserves a cell on
 * the last page, opening another through newPage when that one is full, and add renders into the
 * cell. Entries name their page by index and the pages belong to one render target, so a new
 * target, or running out of pages, drops all entries. A text that cannot be cached is drawn
 * directly instead.
 */
#include "ui/timeline/EditTextCache.h"

#include <algorithm>
#include <cmath>

#include "media/TextFormat.h"

namespace Component {

using Microsoft::WRL::ComPtr;

// Entries and pages go together, as an entry is meaningless without its page. Keys hold the brush
// and format by address, so this must run when those are replaced: a new object could reuse an old
// address and match stale pixels.
void EditTextCache::clear() {
    entries_.clear();
    pages_.clear();
    owner_ = nullptr;
}

void EditTextCache::draw(Media::RenderTarget& drawing, IDWriteTextFormat* format, const std::wstring& text,
                                    ID2D1Brush* brush, float x, float y, float width, float height) {
    ID2D1RenderTarget* target = drawing.target();
    if (!target || width <= 0 || height <= 0 || text.empty()) return;
    // Pages are made for one target and cannot serve another. The new owner is set after clear,
    // which resets it to null.
    if (target != owner_) clear(), owner_ = target;
    // The brush is part of the key because the colour is baked into the pixels: one text in two
    // brushes takes two cells.
    Key key{text, brush, format};
    auto found = entries_.find(key);
    if (found == entries_.end()) {
        Entry entry{};
        // A failed add stores no entry, so the next paint of this text tries again.
        if (!add(target, format, key, brush, entry)) {
            drawing.pushClip(x, y, width, height);
            drawing.drawText(format, text, brush, 0, 0, width, height);
            drawing.popClip();
            return;
        }
        // Stored only after add succeeds, because place may empty entries_ on the way. The key is
        // moved here at the earliest, since add still reads it.
        found = entries_.emplace(std::move(key), entry).first;
    }
    const Entry& e = found->second;
    // Cuts to the cell and to whole pixels: a cell 57 wide drawn into a width of 40.5 copies 40
    // pixels.
    const float w = std::min(width, float(e.width)), h = std::min(height, float(e.height));
    drawing.drawBitmapPart(pages_[e.page].bitmap.Get(), x, y, std::floor(w), std::floor(h), float(e.x), float(e.y));
}

// Lays the text out, finds it a place and draws it there in grey-scale anti-aliasing (the page
// is transparent, so the window's sub-pixel mode cannot apply).
bool EditTextCache::add(ID2D1RenderTarget* target, IDWriteTextFormat* format, const Key& key,
                                   ID2D1Brush* brush, Entry& entry) {
    ComPtr<IDWriteTextLayout> layout;
    // Attach takes over the reference that create returns without adding another.
    layout.Attach(Resource::TextLayout::create(format, key.text.c_str(), uint32_t(key.text.size())));
    if (!layout) return false;
    const DWRITE_TEXT_METRICS m = Resource::TextLayout::getMetrics(layout.Get());
    // Two pixels beyond the advance for glyphs that reach past it.
    const uint32_t width = std::min<uint32_t>(kPageWidth, uint32_t(std::ceil(std::max(0.0f, m.widthIncludingTrailingWhitespace))) + 2);
    // A height of 14.2 becomes 16. The cap at the page size guarantees that the cell fits on an
    // empty page.
    const uint32_t height = std::min<uint32_t>(kPageHeight, uint32_t(std::ceil(std::max(0.0f, m.height))) + 1);
    if (!place(target, width, height, entry)) return false;
    ID2D1BitmapRenderTarget* page = pages_[entry.page].target.Get();
    page->BeginDraw();
    page->SetTransform(D2D1::Matrix3x2F::Identity());
    page->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE);
    const D2D1_RECT_F cell = D2D1::RectF(float(entry.x), float(entry.y), float(entry.x + width), float(entry.y + height));
    // Keeps overhanging glyphs out of the neighbouring cells.
    page->PushAxisAlignedClip(cell, D2D1_ANTIALIAS_MODE_ALIASED);
    page->DrawTextLayout(D2D1::Point2F(cell.left, cell.top), layout.Get(), brush, D2D1_DRAW_TEXT_OPTIONS_CLIP);
    page->PopAxisAlignedClip();
    // Direct2D reports errors of the calls above only here; on failure draw falls back to direct
    // drawing.
    return SUCCEEDED(page->EndDraw());
}

// Shelves left to right, top to bottom; when every page is full the names start over.
bool EditTextCache::place(ID2D1RenderTarget* target, uint32_t width, uint32_t height, Entry& entry) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (pages_.empty() && !newPage(target)) return false;
        Page* p = &pages_.back();
        // Starts a new shelf below the tallest cell of the current one: at shelfX 2000 a cell 60
        // wide would end at 2060, past 2048.
        if (p->shelfX + width > kPageWidth) p->shelfX = 0, p->shelfY += p->shelfHeight, p->shelfHeight = 0;
        if (p->shelfY + height > kPageHeight) {
            if (pages_.size() >= kMaxPages) {
                // The cells are about to be overwritten, so every entry has to go. The first page
                // is kept and wiped rather than made again.
                entries_.clear();
                pages_.resize(1);
                p = &pages_.back();
                p->shelfX = p->shelfY = p->shelfHeight = 0;
                p->target->BeginDraw();
                p->target->Clear(D2D1::ColorF(0, 0, 0, 0));
                if (FAILED(p->target->EndDraw())) return false;
            } else if (!newPage(target)) {
                return false;
            } else {
                // push_back may have moved the pages, so the pointer is taken anew.
                p = &pages_.back();
            }
        }
        if (p->shelfY + height > kPageHeight) continue;
        entry = {uint32_t(pages_.size() - 1), p->shelfX, p->shelfY, width, height};
        p->shelfX += width;
        p->shelfHeight = std::max(p->shelfHeight, height);
        return true;
    }
    return false;
}

bool EditTextCache::newPage(ID2D1RenderTarget* target) {
    Page page;
    // Equal sizes in pixels and device-independent pixels make the page 96 DPI: its rectangles
    // are pixels whatever the window's DPI.
    const D2D1_SIZE_F size = D2D1::SizeF(float(kPageWidth), float(kPageHeight));
    const D2D1_SIZE_U pixels = D2D1::SizeU(kPageWidth, kPageHeight);
    const D2D1_PIXEL_FORMAT format = D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED);
    if (FAILED(target->CreateCompatibleRenderTarget(&size, &pixels, &format, D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS_NONE,
                                                    &page.target)))
        return false;
    // The bitmap shares the page's contents, so it is fetched once and shows texts drawn later
    // too.
    if (FAILED(page.target->GetBitmap(&page.bitmap))) return false;
    page.target->BeginDraw();
    page.target->Clear(D2D1::ColorF(0, 0, 0, 0));
    if (FAILED(page.target->EndDraw())) return false;
    // Added last, so pages_ never holds a page that failed halfway.
    pages_.push_back(std::move(page));
    return true;
}

}  // namespace Component
