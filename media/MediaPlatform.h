#pragma once
// Interface identifiers the graphics code needs that MinGW's headers give only one of, or none.
#include <unknwn.h>
#include <guiddef.h>

namespace Media::Platform {

// ID3D11ShaderReflection as answered by d3dcompiler_47 and by the older d3dcompiler_43; Wine's
// builtin compiler answers only the _43 one, so reflection asks for both in turn.
inline constexpr GUID kIID_ID3D11ShaderReflection47 = {
    0x8d536ca1, 0x0cca, 0x4956, {0xa8, 0x37, 0x78, 0x69, 0x63, 0x75, 0x55, 0x84}};
inline constexpr GUID kIID_ID3D11ShaderReflection43 = {
    0x0a233719, 0x3960, 0x4578, {0x9d, 0x7c, 0x20, 0x3b, 0x8b, 0x1d, 0x9c, 0xc1}};

// ID2D1Multithread (d2d1_3.h, which MinGW lacks): the Direct2D factory's lock, taken by every
// drawing pass into GPU buffers.
inline constexpr GUID kIID_ID2D1Multithread = {
    0x31e6e7bc, 0xe0ff, 0x4d46, {0x8c, 0x64, 0xa0, 0xa8, 0xc4, 0x1c, 0x15, 0xd3}};

struct ID2D1Multithread : public IUnknown {
    virtual BOOL STDMETHODCALLTYPE GetMultithreadProtected() = 0;
    virtual void STDMETHODCALLTYPE Enter() = 0;
    virtual void STDMETHODCALLTYPE Leave() = 0;
};

}  // namespace Media::Platform
