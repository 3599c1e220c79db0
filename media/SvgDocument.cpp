#include "media/SvgDocument.h"

#include "core/FileName.h"
#include "media/ResourceBuffer.h"

namespace Media {

std::unique_ptr<ResourceBuffer> SvgDocument::createBuffer(const std::wstring&, uint32_t, uint32_t, const D2D1_COLOR_F&,
                                                          uint32_t) {
    return nullptr;
}

bool SvgDocument::isSvgFile(const std::wstring& path) {
    return System::FileName::getExtension(path) == L"svg";
}

bool SvgDocument::canLoadFile(const std::wstring&) { return false; }

}  // namespace Media
