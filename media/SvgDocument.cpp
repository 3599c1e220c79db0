#include "media/SvgDocument.h"

#include <mutex>
#include <set>

#include "core/Dialog.h"
#include "core/FileName.h"
#include "core/Log.h"
#include "media/ResourceBuffer.h"
#include "media/SvgRenderer.h"

namespace Media {
namespace {

// What a file's drawing left out is named once per file and text in a run of the program: the
// drawing is made again for every size and colour.
void reportLeftOut(const std::wstring& path, const std::vector<std::wstring>& leftOut) {
    static std::mutex mutex;
    static std::set<std::wstring> reported;
    for (const auto& note : leftOut) {
        {
            std::lock_guard lock(mutex);
            if (!reported.insert(path + L"\n" + note).second) continue;
        }
        System::Log::errorW("Media::SvgDocument::createBuffer", L"svg drawn in part : %s\n%s", path.c_str(), note.c_str());
        Dialog::postError(L"%s: drawn in part\n\n%s", path.c_str(), note.c_str());
    }
}

}  // namespace

std::unique_ptr<ResourceBuffer> SvgDocument::createBuffer(const std::wstring& path, uint32_t width, uint32_t height,
                                                          const D2D1_COLOR_F& color, uint32_t format) {
    if (!width || !height) return nullptr;
    if (!format) format = Direct3DService::Get().pixelFormat;
    auto buffer = std::make_unique<ResourceBuffer>(width, height, format);
    buffer->clear(0, 0, 0, 0);
    auto surface = buffer->getSurface();
    RenderTargetDirect3D::DrawScope scope(surface);
    try {
        SvgRenderer document(path);
        if (document.monochrome) document.setColor(color);
        if (document.hasSize) document.setSize(float(width), float(height));
        document.draw(surface.context, float(width), float(height));
        reportLeftOut(path, document.leftOut);
    } catch (const std::exception&) {
        return nullptr;  // the error was logged where it was made
    }
    if (!scope.end()) return nullptr;
    return buffer;
}

bool SvgDocument::isSvgFile(const std::wstring& path) { return System::FileName::getExtension(path) == L"svg"; }

bool SvgDocument::canLoadFile(const std::wstring& path) {
    try {
        SvgRenderer document(path);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace Media
