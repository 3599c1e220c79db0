// The drawing side of TextDraw: fonts, brushes, one glyph (colour layers, or a shadowed,
// outlined and filled outline geometry), strike-through lines and the frame of a drawing pass.
#include <dwrite_3.h>

#include <algorithm>

#include "core/Exception.h"
#include "media/Direct2DService.h"
#include "media/RenderTargetDirect3D.h"
#include "media/ResourceBuffer.h"
#include "media/ResourceService.h"
#include "media/SvgPathFill.h"
#include "media/TextDraw.h"
#include "media/TextGlyphImage.h"

namespace Media {
namespace {

using Microsoft::WRL::ComPtr;
constexpr const char* kDrawGlyph = "Media::TextDraw::drawGlyph";
// Colour layers through the platform; the picture forms (SVG, PNG, JPEG, TIFF, bitmaps) need
// Direct2D's colour-bitmap and SVG glyph-run drawing, which the platform's context may lack, and
// are read from the font's tables and drawn here instead (GlyphImageTable).
constexpr auto kColorFormats = DWRITE_GLYPH_IMAGE_FORMATS_COLR;

DWRITE_GLYPH_RUN oneGlyphRun(IDWriteFontFace* face, float size, const uint16_t* index) {
    DWRITE_GLYPH_RUN run{};
    run.fontFace = face;
    run.fontEmSize = size;
    run.glyphCount = 1;
    run.glyphIndices = index;
    return run;
}

}  // namespace

void TextDraw::setFont(const std::wstring& family, float size, float outlineWidth, bool bold, bool italic, bool strike) {
    flushGlyphs();  // drawn with the outline and shadow they were placed with
    currentSize_ = std::clamp(size, 1.0f, 1000.0f);
    bold_ = bold, italic_ = italic;
    face_.setFont(family, currentSize_, bold, italic, strike, params_.vertical);
    outlineWidth_ = std::max(outlineWidth, 0.0f);
    strokeStyle_ = params_.round ? Resource::ResourceService::Get().strokeStyleList.get(Resource::StrokeStyleList::kRound)
                                 : nullptr;
    shadowOffset_ = params_.shadowFactor > 0 ? currentSize_ * 0.05f : 0;
    margin_ = outlineWidth_ * 0.5f + 1;
    shadowMargin_ = margin_ + shadowOffset_;
}

void TextDraw::setColors(const D2D1_COLOR_F& text, const D2D1_COLOR_F& decoration) {
    if (!target_) return;
    flushGlyphs();  // drawn in the colours they were placed with
    textColor_ = text;
    decorationColor_ = decoration;
    D2D1_COLOR_F shade = decoration;
    if (params_.shadowFactor > 0) shade.a *= params_.shadowFactor;
    textBrush_.Attach(Resource::ColorBrush::create(target_->context, text));
    decorationBrush_.Attach(Resource::ColorBrush::create(target_->context, shade));
}

void TextDraw::drawGlyph(float x, float y) {
    float ox = x + glyph_.originX, oy = y + glyph_.originY;
    if (drawColorGlyph(ox, oy)) return;
    batchGlyph(ox, oy, ox + glyph_.left, ox + glyph_.advanceX - glyph_.right);

    float thickness = face_.strikeThroughThickness;
    if (thickness <= 0 || individual) return;
    if (params_.vertical)
        addStrikeSegment(x - line_.size * 0.5f, y, y + glyph_.advanceY);
    else
        addStrikeSegment(oy - face_.strikeThroughPosition, ox, ox + glyph_.advanceX);
}

void TextDraw::batchGlyph(float ox, float oy, float inkStart, float inkEnd) {
    const DWRITE_GLYPH_METRICS& m = glyph_.metrics;
    // A glyph without ink (a space) draws nothing.
    if (int64_t(m.advanceWidth) - m.leftSideBearing - m.rightSideBearing <= 0 ||
        int64_t(m.advanceHeight) - m.topSideBearing - m.bottomSideBearing <= 0)
        return;
    IDWriteFontFace* face = glyphFace_->get();
    // How far paint reaches beyond the ink the design metrics give: the outline (round joins half
    // its width, miter joins up to five times it), the shadow, a pixel of edge smoothing, and the
    // slant or weight a face made oblique or bold adds.
    float reach = outlineWidth_ * (strokeStyle_ ? 0.5f : 5.0f) + shadowOffset_ + 1.0f;
    const DWRITE_FONT_SIMULATIONS simulations = face->GetSimulations();
    if (simulations & DWRITE_FONT_SIMULATIONS_OBLIQUE) reach += currentSize_ * 0.4f;
    if (simulations & DWRITE_FONT_SIMULATIONS_BOLD) reach += currentSize_ * 0.05f;
    const float start = std::min(inkStart, inkEnd) - reach, end = std::max(inkStart, inkEnd) + reach;
    // Vertical forms are drawn one by one: their design metrics do not bound their ink closely
    // enough to tell neighbours apart. Glyphs of a pixel or two join their neighbours even where
    // their paint overlaps: the order of outlines and fills within a pixel cannot be seen, and
    // drawing thousands of them one by one took seconds.
    const bool tiny = currentSize_ <= kTinyGlyphSize;
    const bool joins = (!params_.vertical || tiny) && !run_.indices.empty() && run_.face.Get() == face &&
                       run_.size == currentSize_ && run_.indices.size() < kGlyphRunLength &&
                       (tiny || end <= run_.reachStart || start >= run_.reachEnd);
    if (joins) {
        run_.reachStart = std::min(run_.reachStart, start);
        run_.reachEnd = std::max(run_.reachEnd, end);
    } else {
        flushGlyphs();
        run_.face = face;
        run_.size = currentSize_;
        run_.originX = ox, run_.originY = oy;
        run_.reachStart = start, run_.reachEnd = end;
    }
    run_.indices.push_back(glyph_.index);
    run_.offsets.push_back({ox - run_.originX, run_.originY - oy});
}

void TextDraw::flushGlyphs() {
    if (run_.indices.empty()) return;
    GlyphRun run;
    std::swap(run, run_);  // a failure below leaves no run behind
    if (!target_) return;
    ID2D1Brush* text = textBrush_.Get();
    ID2D1Brush* decoration = decorationBrush_.Get();
    // Glyphs of a pixel or two overlap in their run: the platform's fill works out every crossing
    // of their edges, seconds for a few thousand, so theirs is laid from each pixel's coverage.
    // Their outlines cost no crossings and are drawn as ever.
    const bool tiny = run.size <= kTinyGlyphSize;
    auto draw = [&](ID2D1Geometry* geometry, ID2D1Brush* fill, float x, float y, ID2D1Brush* stroke) {
        if (geometry) target_->drawGeometry(geometry, tiny ? nullptr : fill, x, y, stroke, outlineWidth_, strokeStyle_);
        if (tiny) fillTinyRun(run, fill, x, y);
    };
    if (tiny && outlineWidth_ <= 0) {
        if (shadowOffset_ > 0) draw(nullptr, decoration, run.originX + shadowOffset_, run.originY + shadowOffset_, nullptr);
        draw(nullptr, text, run.originX, run.originY, nullptr);
        run.indices.clear(), run.offsets.clear(), run.face.Reset();
        std::swap(run, run_);
        return;
    }
    ComPtr<ID2D1PathGeometry> geometry;
    System::checkHResult(Direct2DService::Get().factory()->CreatePathGeometry(&geometry),
                         "Direct2DService::Get().factory->CreatePathGeometry", kDrawGlyph);
    ComPtr<ID2D1GeometrySink> sink;
    System::checkHResult(geometry->Open(&sink), "geometry->Open", kDrawGlyph);
    const std::vector<float> advances(run.indices.size(), 0.0f);
    System::checkHResult(run.face->GetGlyphRunOutline(run.size, run.indices.data(), advances.data(), run.offsets.data(),
                                                      UINT32(run.indices.size()), FALSE, FALSE, sink.Get()),
                         "font.get()->GetGlyphRunOutline", kDrawGlyph);
    System::checkHResult(sink->Close(), "slink->Close", kDrawGlyph);

    if (shadowOffset_ > 0)
        draw(geometry.Get(), decoration, run.originX + shadowOffset_, run.originY + shadowOffset_, decoration);
    draw(geometry.Get(), text, run.originX, run.originY, shadowOffset_ > 0 ? text : decoration);
    // Keeps the arrays' room for the next run.
    run.indices.clear(), run.offsets.clear(), run.face.Reset();
    std::swap(run, run_);
}

void TextDraw::fillTinyRun(const GlyphRun& run, ID2D1Brush* brush, float x, float y) {
    SvgPathFill::Polygons placed;
    for (size_t i = 0; i < run.indices.size(); ++i) {
        auto [it, added] = tinyOutlines_.try_emplace({run.face.Get(), run.size, run.indices[i]});
        if (added) {
            SvgPathFill::Polygons::Sink sink(it->second, 0.02f);
            const float advance = 0;
            const DWRITE_GLYPH_OFFSET origin{};
            System::checkHResult(run.face->GetGlyphRunOutline(run.size, &run.indices[i], &advance, &origin, 1, FALSE, FALSE, &sink),
                                 "font.get()->GetGlyphRunOutline", kDrawGlyph);
        }
        const DWRITE_GLYPH_OFFSET& at = run.offsets[i];
        for (const auto& figure : it->second.figures) {
            auto& moved = placed.figures.emplace_back(figure);
            for (auto& p : moved) p.x += at.advanceOffset, p.y -= at.ascenderOffset;
        }
    }
    D2D1::Matrix3x2F world;
    target_->context->GetTransform(&world);
    SvgPathFill::fillCoverage(target_->context, placed, D2D1::Matrix3x2F::Translation(x, y) * world, false, brush);
}

void TextDraw::addStrikeSegment(float cross, float start, float end) {
    float thickness = face_.strikeThroughThickness;
    if (strike_.pending && strike_.cross == cross && strike_.thickness == thickness) {
        strike_.start = std::min(strike_.start, start);
        strike_.end = std::max(strike_.end, end);
        return;
    }
    flushStrikeLine();
    strike_ = {cross, thickness, start, end, true};
}

void TextDraw::flushStrikeLine() {
    flushGlyphs();  // the line is drawn over the glyphs it crosses
    if (!strike_.pending || !target_) return;
    strike_.pending = false;
    float w = outlineWidth_, t = strike_.thickness, c = strike_.cross;
    D2D1_POINT_2F a, b;
    if (params_.vertical) {
        a = {c, strike_.start + w / 2};
        b = {c, strike_.end - w / 2};
    } else {
        a = {strike_.start + w / 2, c + t / 2};
        b = {strike_.end - w / 2, c + t / 2};
    }
    ID2D1DeviceContext* context = target_->context;
    if (shadowOffset_ > 0)
        context->DrawLine({a.x + shadowOffset_, a.y + shadowOffset_}, {b.x + shadowOffset_, b.y + shadowOffset_},
                          decorationBrush_.Get(), w + t, strokeStyle_);
    if (w > 0) context->DrawLine(a, b, decorationBrush_.Get(), w + t, strokeStyle_);
    context->DrawLine(a, b, textBrush_.Get(), t, strokeStyle_);
}

const GlyphImageTable& TextDraw::glyphImagesOf(IDWriteFontFace* face) {
    auto& images = glyphImages_[face];
    if (!images) images = std::make_unique<GlyphImageTable>(face);
    return *images;
}

bool TextDraw::drawColorGlyph(float x, float y) {
    // A face without colour tables has no colour form for any glyph: asking for one per glyph
    // costs more than drawing it.
    const GlyphImageTable& images = glyphImagesOf(glyphFace_->get());
    ComPtr<IDWriteFontFace2> face2;
    if (images.empty() &&
        SUCCEEDED(glyphFace_->get()->QueryInterface(__uuidof(IDWriteFontFace2), reinterpret_cast<void**>(face2.GetAddressOf()))) &&
        !face2->IsColorFont())
        return false;
    DWRITE_GLYPH_RUN run = oneGlyphRun(glyphFace_->get(), currentSize_, &glyph_.index);
    IDWriteFactory* factory = Direct2DService::Get().writeFactory();
    // Colour layers (COLR) are drawn as glyph runs.
    ComPtr<IDWriteColorGlyphRunEnumerator> layers;
    ComPtr<IDWriteFactory4> factory4;
    ComPtr<IDWriteColorGlyphRunEnumerator1> layers1;
    bool found = false;
    if (SUCCEEDED(factory->QueryInterface(__uuidof(IDWriteFactory4), reinterpret_cast<void**>(factory4.GetAddressOf()))) &&
        SUCCEEDED(factory4->TranslateColorGlyphRun({x, y}, &run, nullptr, kColorFormats, DWRITE_MEASURING_MODE_NATURAL,
                                                   nullptr, 0, &layers1)))
        found = true;
    ComPtr<IDWriteFactory2> factory2;
    if (!found &&
        (FAILED(factory->QueryInterface(__uuidof(IDWriteFactory2), reinterpret_cast<void**>(factory2.GetAddressOf()))) ||
         factory2->TranslateColorGlyphRun(x, y, &run, nullptr, DWRITE_MEASURING_MODE_NATURAL, nullptr, 0, &layers) != S_OK)) {
        // No colour layers: a picture of the glyph, where the font has one.
        const GlyphImageTable::Image image = images.empty() ? GlyphImageTable::Image{} : images.find(glyph_.index, currentSize_);
        if (!image.data) return false;
        flushGlyphs();  // the glyphs before it lie under it
        return images.draw(target_->context, image, glyph_.index, currentSize_, x, y);
    }
    flushGlyphs();  // the glyphs before it lie under it
    IDWriteColorGlyphRunEnumerator* enumerator = found ? layers1.Get() : layers.Get();
    BOOL more = FALSE;
    while (SUCCEEDED(enumerator->MoveNext(&more)) && more) {
        const DWRITE_COLOR_GLYPH_RUN* layer = nullptr;
        if (FAILED(enumerator->GetCurrentRun(&layer))) break;
        D2D1_COLOR_F color{layer->runColor.r, layer->runColor.g, layer->runColor.b, layer->runColor.a};
        // Palette entry 0xFFFF means "the text colour".
        ComPtr<ID2D1SolidColorBrush> brush;
        if (layer->paletteIndex == 0xFFFF)
            brush = textBrush_;
        else
            brush.Attach(Resource::ColorBrush::create(target_->context, color));
        target_->context->DrawGlyphRun({layer->baselineOriginX, layer->baselineOriginY}, &layer->glyphRun, brush.Get(),
                                       DWRITE_MEASURING_MODE_NATURAL);
    }
    return true;
}

void TextDraw::draw(ResourceBuffer& destination) {
    if (characterIndex == 0) return;
    RenderTargetDirect3D surface = destination.getSurface();
    RenderTargetDirect3D::DrawScope scope(surface);
    try {
        layoutText(&surface);
    } catch (...) {
        target_ = nullptr;  // the surface goes with this pass
        strike_.pending = false;
        run_ = {};
        throw;
    }
}

}  // namespace Media
