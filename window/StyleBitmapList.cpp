/*
 * Loads the program's PNG icons as bitmaps on demand: findStyleBitmap turns a resource number into
 * a list index, and bitmap makes the entry once on the current target, then returns the kept one.
 * The list owns the bitmaps; callers get a bare pointer.
 */
#include "window/StyleBitmapList.h"

#include <windows.h>

#include "core/Singleton.h"
#include "media/ImageService.h"
#include "window/StyleBitmapLookup.h"

namespace Window {

const std::array<int, StyleBitmapList::kCount>& StyleBitmapList::resources() {
    static constexpr std::array<int, kCount> numbers{136, 138, 137, 133, 134, 141, 142, 149, 144, 145, 147, 148,
                                                     152, 153, 150, 151, 154, 155, 156, 157, 159, 160, 162, 163};
    return numbers;
}

ID2D1Bitmap* StyleBitmapList::bitmap(size_t index) {
    if (bitmaps_[index]) return bitmaps_[index].Get();
    if (!target_) return nullptr;
    try {
        ID2D1Bitmap* made = Media::ImageService::Get().loadFromResource(MAKEINTRESOURCEW(resources()[index]), target_);
        // Attach takes over the reference held by made without adding one; after an exception the
        // entry stays empty and the next call tries again.
        bitmaps_[index].Attach(made);
        return made;
    } catch (const std::exception&) {
        return nullptr;  // the exception logged itself; the icon stays empty
    }
}

ID2D1Bitmap* findStyleBitmap(StyleBitmapList& list, int resource) {
    if (!FindResourceW(nullptr, MAKEINTRESOURCEW(resource), L"PNG")) return nullptr;
    const auto& numbers = StyleBitmapList::resources();
    for (size_t i = 0; i < numbers.size(); ++i)
        if (numbers[i] == resource) return list.bitmap(i);
    return nullptr;
}

}  // namespace Window
