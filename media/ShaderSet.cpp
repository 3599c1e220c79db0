/*
 * Fills one long-lived set of GPU objects from data built into the program, so that drawing code
 * can pick a ready shader by member name. The constructor does the work in one pass: first the two
 * quads and the constant buffers, then each shader from its byte array. It needs a working
 * Direct3D device, because the choice between ordered and plain shader variants is read from the
 * device service at that moment and stays fixed for the life of the set. Afterwards the shared
 * 16-byte constant buffer is the part rewritten here, through setConstants16, and its users
 * overwrite each other's values.
 */
#include "media/ShaderSet.h"

#include "media/shader/AlphaToColor.h"
#include "media/shader/BlendComposite.h"
#include "media/shader/BlendCompositeOffset.h"
#include "media/shader/BoxShrinkX.h"
#include "media/shader/BoxShrinkY.h"
#include "media/shader/ClampPremultiplied.h"
#include "media/shader/Copy.h"
#include "media/shader/CopyDual.h"
#include "media/shader/CopyOffset.h"
#include "media/shader/CopyOffsetClamp.h"
#include "media/shader/CopyPixel.h"
#include "media/shader/CopyPixelFrom.h"
#include "media/shader/ExpCurve.h"
#include "media/shader/FillColor.h"
#include "media/shader/FillWhite.h"
#include "media/shader/FullScreenTexVertex.h"
#include "media/shader/FullScreenVertex.h"
#include "media/shader/LogCurve.h"
#include "media/shader/LumaMask.h"
#include "media/shader/LumaThreshold.h"
#include "media/shader/ObjectColor.h"
#include "media/shader/ObjectColorVertex.h"
#include "media/shader/ObjectTexture.h"
#include "media/shader/ObjectTexturePlain.h"
#include "media/shader/ObjectTextureVertex.h"
#include "media/shader/ObjectTextureDepth.h"
#include "media/shader/ObjectTextureDepthOrdered.h"
#include "media/shader/ObjectColorDepth.h"
#include "media/shader/ObjectColorDepthOrdered.h"
#include "media/shader/ObjectTextureNormal.h"
#include "media/shader/ObjectTextureNormalOrdered.h"
#include "media/shader/ObjectColorNormal.h"
#include "media/shader/ObjectColorNormalOrdered.h"
#include "media/shader/ObjectTextureNormalVertex.h"
#include "media/shader/ObjectColorNormalVertex.h"
#include "media/shader/ShadowTexture.h"
#include "media/shader/ShadowColor.h"
#include "media/shader/ShadowTextureOrdered.h"
#include "media/shader/ShadowColorOrdered.h"
#include "media/shader/ShadowTextureVertex.h"
#include "media/shader/ShadowColorVertex.h"
#include "media/shader/Lighting.h"
#include "media/shader/LightingVertex.h"
#include "media/shader/TransparentResolve.h"
#include "media/shader/FocusRadius.h"
#include "media/shader/FocusBlur.h"
#include "media/shader/Opaque.h"
#include "media/shader/Premultiply.h"
#include "media/shader/PutPixel.h"
#include "media/shader/ResizeAreaX.h"
#include "media/shader/ResizeAreaY.h"
#include "media/shader/ResizeLinearX.h"
#include "media/shader/ResizeLinearY.h"
#include "media/shader/RgbToYuv.h"
#include "media/shader/SampleCopy.h"
#include "media/shader/Saturate.h"
#include "media/shader/ScaleAlpha.h"
#include "media/shader/ScaleAlphaOffset.h"
#include "media/shader/ShrinkSupersample.h"
#include "media/shader/Unpremultiply.h"
#include "media/shader/YuvToRgb.h"
#include "media/shader/Yuy2PackedToRgb.h"

namespace Resource {
namespace {

// The array is taken by reference so that N is deduced as its full byte count; a plain pointer
// would lose the size. One template serves pixel, vertex and compute shaders, since each has
// loadFromMemory with the same parameters. The compiler therefore accepts any byte array for any
// shader, and pairing a member with code of another stage would only show up at run time.
template <class S, size_t N>
void load(S& shader, const unsigned char (&code)[N]) {
    shader.loadFromMemory(code, N);
}

}  // namespace

ShaderSet::ShaderSet() {
    // Corners in clip space, where -1 to 1 spans the whole target. As a triangle strip, vertices
    // 0, 1, 2 and 1, 2, 3 make the two halves, so the order of the rows matters. The 4 and 12
    // (three floats of 4 bytes) must agree with the count and stride given to fullScreenQuad in
    // the header.
    const float quad[4][3] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}};
    fullScreenQuad.create(quad, 4, 12);
    // Seven floats a vertex, hence the stride of 28. The fourth and fifth run from 0 to 1, left to
    // right and top to bottom: the top left corner (-1, 1) gets (0, 0) and the bottom right (1,
    // -1) gets (1, 1). That flips the vertical axis, as clip space points up while texture rows
    // run down. The last two floats are 1 and 0 at each corner.
    const Media::XYZ_UV texQuad[4] = {
        {-1, -1, 0, 0, 1, 1, 0}, {1, -1, 0, 1, 1, 1, 0}, {-1, 1, 0, 0, 0, 1, 0}, {1, 1, 0, 1, 0, 1, 0}};
    fullScreenTexQuad.create(texQuad, 4, 28);
    // The constant buffers start without data, so a user has to write its values before the first
    // draw that reads them. Direct3D 11 wants constant buffer sizes in multiples of 16 bytes,
    // which 16, 160 and 64 all are.
    constants16.create(nullptr, 16);
    objects.constants160.create(nullptr, 160);
    objects.constants64.create(nullptr, 64);

    load(yuvToRgb, kShaderYuvToRgb);
    load(rgbToYuv, kShaderRgbToYuv);
    load(copy, kShaderCopy);
    load(fillColor, kShaderFillColor);
    load(fillWhite, kShaderFillWhite);
    load(copyOffset, kShaderCopyOffset);
    load(copyOffsetClamp, kShaderCopyOffsetClamp);
    load(copyDual, kShaderCopyDual);
    load(alphaToColor, kShaderAlphaToColor);
    load(scaleAlpha, kShaderScaleAlpha);
    load(scaleAlphaOffset, kShaderScaleAlphaOffset);
    load(sampleCopy, kShaderSampleCopy);
    load(premultiply, kShaderPremultiply);
    load(unpremultiply, kShaderUnpremultiply);
    load(opaque, kShaderOpaque);
    load(clampPremultiplied, kShaderClampPremultiplied);
    load(saturate, kShaderSaturate);
    load(boxShrinkX, kShaderBoxShrinkX);
    load(boxShrinkY, kShaderBoxShrinkY);
    load(shrinkSupersample, kShaderShrinkSupersample);
    load(resizeLinearX, kShaderResizeLinearX);
    load(resizeLinearY, kShaderResizeLinearY);
    load(resizeAreaX, kShaderResizeAreaX);
    load(resizeAreaY, kShaderResizeAreaY);
    load(lumaThreshold, kShaderLumaThreshold);
    load(expCurve, kShaderExpCurve);
    load(logCurve, kShaderLogCurve);
    load(lumaMask, kShaderLumaMask);
    load(blendComposite, kShaderBlendComposite);
    load(blendCompositeOffset, kShaderBlendCompositeOffset);
    load(fullScreenVertexShader, kShaderFullScreenVertex);
    load(fullScreenTexVertexShader, kShaderFullScreenTexVertex);
    load(putPixel, kShaderPutPixel);
    load(copyPixel, kShaderCopyPixel);
    load(copyPixelFrom, kShaderCopyPixelFrom);
    // Loaded on every device, whether or not its texture formats make the packed conversion
    // necessary.
    load(yuy2PackedToRgb, kShaderYuy2PackedToRgb);
    load(objects.objectTexture, kShaderObjectTexture);
    load(objects.objectTexturePlain, kShaderObjectTexturePlain);
    load(objects.objectTextureVertex, kShaderObjectTextureVertex);
    load(objects.objectColor, kShaderObjectColor);
    load(objects.objectColorVertex, kShaderObjectColorVertex);
    // The depth variants transform like the plain ones: they share their vertex shaders. Their
    // side buffers are rasterizer-ordered where the device has such views.
    const bool ordered = Media::Direct3DService::Get().rovsSupported;
    // Both branches fill the same members, so drawing code names one shader and need not know
    // which variant it holds. Shaders that declare rasterizer-ordered views cannot be used on a
    // device without them, which is why the choice is made before loading. A new variant needs a
    // line in both branches, or its member stays unloaded on some devices.
    if (ordered) {
        load(objects.objectTextureDepth, kShaderObjectTextureDepthOrdered);
        load(objects.objectColorDepth, kShaderObjectColorDepthOrdered);
        load(objects.objectTextureNormal, kShaderObjectTextureNormalOrdered);
        load(objects.objectColorNormal, kShaderObjectColorNormalOrdered);
    } else {
        load(objects.objectTextureDepth, kShaderObjectTextureDepth);
        load(objects.objectColorDepth, kShaderObjectColorDepth);
        load(objects.objectTextureNormal, kShaderObjectTextureNormal);
        load(objects.objectColorNormal, kShaderObjectColorNormal);
    }
    // The two depth members get the same byte code as objectTextureVertex and objectColorVertex
    // but remain separate objects; the normal variants below have vertex code of their own.
    load(objects.objectTextureDepthVertex, kShaderObjectTextureVertex);
    load(objects.objectColorDepthVertex, kShaderObjectColorVertex);
    load(objects.objectTextureNormalVertex, kShaderObjectTextureNormalVertex);
    load(objects.objectColorNormalVertex, kShaderObjectColorNormalVertex);
    // The shadow maps likewise.
    if (ordered) {
        load(objects.shadowTexture, kShaderShadowTextureOrdered);
        load(objects.shadowColor, kShaderShadowColorOrdered);
    } else {
        load(objects.shadowTexture, kShaderShadowTexture);
        load(objects.shadowColor, kShaderShadowColor);
    }
    load(objects.shadowTextureVertex, kShaderShadowTextureVertex);
    load(objects.shadowColorVertex, kShaderShadowColorVertex);
    load(objects.lighting, kShaderLighting);
    load(objects.lightingVertex, kShaderLightingVertex);
    load(objects.transparentResolve, kShaderTransparentResolve);
    load(objects.focusRadius, kShaderFocusRadius);
    load(objects.focusBlur, kShaderFocusBlur);
}

// With a null box the update covers the whole buffer, so 16 bytes are read from data even if the
// shader uses fewer; the caller must supply that many. The update takes its place in the context's
// command order: draws issued earlier keep the old values and later ones see the new, so set the
// constants just before the draw that needs them.
void ShaderSet::setConstants16(const void* data) {
    Media::Direct3DService::Get().context->UpdateSubresource(constants16.buffer.Get(), 0, nullptr, data, 0, 0);
}

}  // namespace Resource
