#pragma once
// The shaders, full-screen quads and constant buffers compiled into the program and shared by
// every GPU user.
#include "media/Shader.h"
#include "media/VertexList.h"

namespace Resource {

class ShaderSet {
public:
    ShaderSet();
    ShaderSet(const ShaderSet&) = delete;
    ShaderSet& operator=(const ShaderSet&) = delete;

    // Utility pixel shaders, positions 0 to 29.
    Media::PixelShader yuvToRgb, rgbToYuv, copy, fillColor, fillWhite, copyOffset, copyOffsetClamp, copyDual,
        alphaToColor, scaleAlpha, scaleAlphaOffset, sampleCopy, premultiply, unpremultiply, opaque,
        clampPremultiplied, saturate, boxShrinkX, boxShrinkY, shrinkSupersample, resizeLinearX, resizeLinearY,
        resizeAreaX, resizeAreaY, lumaThreshold, expCurve, logCurve, lumaMask, blendComposite, blendCompositeOffset;

    Media::VertexShader fullScreenVertexShader, fullScreenTexVertexShader;
    Media::VertexBufferCommon fullScreenQuad{4, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP, 12};
    Media::VertexBufferCommon fullScreenTexQuad{4, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP, 28};
    Media::ConstantBufferCommon constants16;

    // The object-drawing group: the plain pairs, the camera's depth, lit and shadow-map variants,
    // and the camera's full-screen passes (lighting, transparency merge, depth of field).
    struct ObjectShaders {
        Media::PixelShader objectTexture, objectColor, objectTextureDepth, objectColorDepth, objectTextureNormal,
            objectColorNormal, shadowTexture, shadowColor;
        // objectTexture for normal-mode draws that never shrink the texture.
        Media::PixelShader objectTexturePlain;
        Media::VertexShader objectTextureVertex, objectColorVertex, objectTextureDepthVertex, objectColorDepthVertex,
            objectTextureNormalVertex, objectColorNormalVertex, shadowTextureVertex, shadowColorVertex;
        Media::PixelShader lighting, transparentResolve, focusRadius, focusBlur;
        Media::VertexShader lightingVertex;
        Media::VertexBufferCommon sharedQuadUv{4, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP, 28};
        Media::VertexBufferCommon sharedQuadUvNorm{4, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP, 40};
        Media::ConstantBufferCommon constants160, constants64;
    } objects;

    Media::ComputeShader putPixel, copyPixel, copyPixelFrom;

    // YUY2 conversion for devices without G8R8_G8B8 textures (Wine's): reads the packed pairs.
    Media::PixelShader yuy2PackedToRgb;

    // Writes a block of up to 16 bytes into constants16.
    void setConstants16(const void* data);
};

}  // namespace Resource
