#pragma once
// The icons one window paints with: the program's 32 x 32 PNG resources as Direct2D bitmaps,
// each made on first use on the window's render target and kept with it.
#include <d2d1_1.h>
#include <wrl/client.h>

#include <array>
#include <cstddef>

namespace Window {

class StyleBitmapList {
public:
    static constexpr size_t kCount = 24;
    // The resource number of each entry, in list order.
    static const std::array<int, kCount>& resources();

    StyleBitmapList() = default;
    StyleBitmapList(const StyleBitmapList&) = delete;
    StyleBitmapList& operator=(const StyleBitmapList&) = delete;

    void setTarget(ID2D1RenderTarget* target) { target_ = target; }
    // The bitmap of an entry (0 first), made on first use; a failure leaves the entry empty.
    ID2D1Bitmap* bitmap(size_t index);
    bool created(size_t index) const { return bitmaps_[index] != nullptr; }

private:
    ID2D1RenderTarget* target_ = nullptr;
    std::array<Microsoft::WRL::ComPtr<ID2D1Bitmap>, kCount> bitmaps_;
};

}  // namespace Window
