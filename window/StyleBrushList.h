#pragma once
// The brushes one window paints with, named by the colour keys of the style file's "Color"
// section. Each is made on first use on the window's render target and kept with it, so
// painting never creates a brush again and a window never makes the brushes it does not draw.
#include <d2d1_1.h>
#include <wrl/client.h>

#include <array>
#include <cstddef>
#include <string_view>

namespace Window {

class StyleBrushList {
public:
    enum class Kind { Solid, Half, First, Second, Gradient, Fade };
    struct Spec {
        const char* key;
        Kind kind;
    };
    static constexpr size_t kCount = 83;
    static const std::array<Spec, kCount>& specs();

    StyleBrushList() = default;
    StyleBrushList(const StyleBrushList&) = delete;
    StyleBrushList& operator=(const StyleBrushList&) = delete;

    // The target on which the brushes are made; brushes already made are kept.
    void setTarget(ID2D1RenderTarget* target) { target_ = target; }
    // The brush of an entry, made on first use. A missing or invalid colour throws and leaves
    // the entry empty, so the next use tries again.
    ID2D1Brush* brush(size_t index);
    // The variant-th entry of the key (0 first): "FooterProgress" 1 is its second colour,
    // "Border" 1 its half-opacity brush.
    ID2D1Brush* brush(std::string_view key, int variant = 0);
    static size_t indexOf(std::string_view key, int variant = 0);
    bool created(size_t index) const { return brushes_[index] != nullptr; }

private:
    ID2D1RenderTarget* target_ = nullptr;
    std::array<Microsoft::WRL::ComPtr<ID2D1Brush>, kCount> brushes_;
};

}  // namespace Window
