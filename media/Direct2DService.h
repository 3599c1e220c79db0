#pragma once
// The Direct2D and DirectWrite factories shared by every drawing of the program, and (as its
// first base) the registry of the installed fonts, filled when the service is made.
#include <d2d1_1.h>
#include <dwrite_3.h>
#include <wrl/client.h>

#include <map>
#include <string>

#include "media/FontManager.h"

namespace Media {

class Direct2DService : public FontManager {
public:
    Direct2DService();
    Direct2DService(const Direct2DService&) = delete;
    Direct2DService& operator=(const Direct2DService&) = delete;
    static Direct2DService& Get();
    ID2D1Factory1* factory() const { return factory_.Get(); }
    IDWriteFactory* writeFactory() const { return writeFactory_.Get(); }

private:
    Microsoft::WRL::ComPtr<ID2D1Factory1> factory_;
    Microsoft::WRL::ComPtr<IDWriteFactory> writeFactory_;
};

}  // namespace Media
