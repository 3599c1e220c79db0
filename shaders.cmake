# The product's built-in shaders, compiled to DXBC at build time and embedded in kelvra2lib.
set(KELVRA2_PIXEL_SHADERS YuvToRgb RgbToYuv Copy FillColor FillWhite CopyOffset CopyOffsetClamp CopyDual
    AlphaToColor ScaleAlpha ScaleAlphaOffset SampleCopy Premultiply Unpremultiply Opaque ClampPremultiplied
    Saturate BoxShrinkX BoxShrinkY ShrinkSupersample ResizeLinearX ResizeLinearY ResizeAreaX ResizeAreaY
    LumaThreshold ExpCurve LogCurve LumaMask BlendComposite BlendCompositeOffset Yuy2PackedToRgb
    ObjectTexture ObjectColor PackBgr24 ShrinkArea
    ObjectTextureDepth ObjectColorDepth ObjectTextureNormal ObjectColorNormal ShadowTexture ShadowColor Lighting
    TransparentResolve FocusRadius FocusBlur
    ObjectTexturePlain
    ObjectTextureDepthOrdered ObjectColorDepthOrdered ObjectTextureNormalOrdered ObjectColorNormalOrdered
    ShadowTextureOrdered ShadowColorOrdered)
foreach(name ${KELVRA2_PIXEL_SHADERS})
  kelvra2_add_shader(kelvra2lib media/shader/${name}.hlsl ps_5_0 main)
endforeach()
foreach(name FullScreenVertex FullScreenTexVertex ObjectTextureVertex ObjectColorVertex ObjectTextureNormalVertex
             ObjectColorNormalVertex ShadowTextureVertex ShadowColorVertex LightingVertex)
  kelvra2_add_shader(kelvra2lib media/shader/${name}.hlsl vs_5_0 main)
endforeach()
foreach(name PutPixel CopyPixel CopyPixelFrom)
  kelvra2_add_shader(kelvra2lib media/shader/${name}.hlsl cs_5_0 main)
endforeach()

# Shaders that include a shared file are rebuilt when it changes.
foreach(pair "BlendComposite;BlendMode" "BlendCompositeOffset;BlendMode" "PutPixel;PixelBlend"
             "CopyPixel;PixelBlend" "CopyPixelFrom;PixelBlend" "ObjectTexture;BlendMode"
             "ObjectTexture;ObjectConstant" "ObjectTexture;ObjectSample" "ObjectColor;BlendMode"
             "ObjectColor;ObjectConstant" "ObjectTextureVertex;ObjectConstant" "ObjectColorVertex;ObjectConstant"
             "ObjectTextureDepth;ObjectDepth" "ObjectColorDepth;ObjectDepth" "ObjectTextureNormal;ObjectNormal"
             "ObjectColorNormal;ObjectNormal" "ObjectTextureNormal;ObjectDepth" "ObjectColorNormal;ObjectDepth"
             "TransparentResolve;ObjectDepth" "ShadowTexture;ShadowMap" "ShadowColor;ShadowMap"
             "ShadowTextureVertex;ShadowConstant" "ShadowColorVertex;ShadowConstant"
             "ObjectTexturePlain;ObjectSample" "ObjectTextureDepthOrdered;ObjectDepth" "ObjectColorDepthOrdered;ObjectDepth"
             "ObjectTextureNormalOrdered;ObjectNormal" "ObjectColorNormalOrdered;ObjectNormal"
             "ObjectTextureNormalOrdered;ObjectDepth" "ObjectColorNormalOrdered;ObjectDepth"
             "ShadowTextureOrdered;ShadowMap" "ShadowColorOrdered;ShadowMap" "ShadowTextureOrdered;ObjectSample")
  list(GET pair 0 name)
  list(GET pair 1 include)
  add_custom_command(OUTPUT "${KELVRA2_SHADER_DIR}/media/shader/${name}.h" APPEND
                     DEPENDS "${CMAKE_SOURCE_DIR}/media/shader/${include}.hlsli")
endforeach()

# The basic effects' own shaders, beside their code.
foreach(name BasicIndexMap BasicIndexMapTransposed BasicInvertColor BasicInvertAlpha BloomRow BloomColumn)
  kelvra2_add_shader(kelvra2lib effects/object/${name}.hlsl ps_5_0 main)
endforeach()
# The scene change's own passes.
foreach(name SceneChangeSlice SceneChangeRandomLine)
  kelvra2_add_shader(kelvra2lib effects/object/${name}.hlsl ps_5_0 main)
endforeach()
# The camera's preview guide lines.
kelvra2_add_shader(kelvra2lib effects/object/CameraGuide.hlsl ps_5_0 main)
add_custom_command(OUTPUT "${KELVRA2_SHADER_DIR}/effects/object/CameraGuide.h" APPEND
                   DEPENDS "${CMAKE_SOURCE_DIR}/media/shader/ObjectDepth.hlsli")
# The waveform display's passes.
foreach(name WaveformWave WaveformSpectrum WaveformMirror)
  kelvra2_add_shader(kelvra2lib effects/object/${name}.hlsl ps_5_0 main)
  add_custom_command(OUTPUT "${KELVRA2_SHADER_DIR}/effects/object/${name}.h" APPEND
                     DEPENDS "${CMAKE_SOURCE_DIR}/effects/object/WaveformCells.hlsli")
endforeach()

# The filters' own shaders, beside their code.
set(KELVRA2_FILTER_PIXEL_SHADERS BlurExpandX BlurExpandY BlurFixedX BlurFixedY BlurClampX BlurClampY
    BorderEdgeFade BorderAlphaEdgeMask BorderAlphaBlurX BorderAlphaBlurY RadialBlur DirectionalBlur
    GlowRay DiffusionCombine LightGrowX LightGrowAlphaY LightBlurX LightAlphaY LightTransparencyY ColorShift
    BokehGather BokehGatherClamp BokehGatherShrunk)
foreach(name ${KELVRA2_FILTER_PIXEL_SHADERS})
  kelvra2_add_shader(kelvra2lib effects/filter/${name}.hlsl ps_5_0 main)
endforeach()
foreach(mode Expand Fixed Clamp)
  foreach(axis X Y)
    kelvra2_add_shader(kelvra2lib effects/filter/BlurCompute${mode}${axis}.hlsl cs_5_0 main)
    add_custom_command(OUTPUT "${KELVRA2_SHADER_DIR}/effects/filter/Blur${mode}${axis}.h" APPEND
                       DEPENDS "${CMAKE_SOURCE_DIR}/effects/filter/BlurPass.hlsli")
    add_custom_command(OUTPUT "${KELVRA2_SHADER_DIR}/effects/filter/BlurCompute${mode}${axis}.h" APPEND
                       DEPENDS "${CMAKE_SOURCE_DIR}/effects/filter/BlurComputePass.hlsli")
    kelvra2_add_shader(kelvra2lib effects/filter/BlurSpan${mode}${axis}.hlsl cs_5_0 main)
    add_custom_command(OUTPUT "${KELVRA2_SHADER_DIR}/effects/filter/BlurSpan${mode}${axis}.h" APPEND
                       DEPENDS "${CMAKE_SOURCE_DIR}/effects/filter/BlurSpanPass.hlsli")
  endforeach()
endforeach()
foreach(name LightGrowX LightGrowAlphaY LightBlurX LightAlphaY LightTransparencyY)
  add_custom_command(OUTPUT "${KELVRA2_SHADER_DIR}/effects/filter/${name}.h" APPEND
                     DEPENDS "${CMAKE_SOURCE_DIR}/effects/filter/LightPass.hlsli")
endforeach()
foreach(name BokehGather BokehGatherClamp BokehGatherShrunk)
  add_custom_command(OUTPUT "${KELVRA2_SHADER_DIR}/effects/filter/${name}.h" APPEND
                     DEPENDS "${CMAKE_SOURCE_DIR}/effects/filter/BokehGather.hlsli")
endforeach()
foreach(pair "DirectionalBlur;LineBlur" "GlowRay;LineBlur" "BorderAlphaBlurX;BorderAlphaBlur" "BorderAlphaBlurY;BorderAlphaBlur")
  list(GET pair 0 name)
  list(GET pair 1 include)
  add_custom_command(OUTPUT "${KELVRA2_SHADER_DIR}/effects/filter/${name}.h" APPEND
                     DEPENDS "${CMAKE_SOURCE_DIR}/effects/filter/${include}.hlsli")
endforeach()

# The clipping, deforming and partial filters' shaders, beside their code.
foreach(name LineClipLine LineClipBand AngleClipNarrow AngleClipWide)
  kelvra2_add_shader(kelvra2lib effects/filter/${name}.hlsl ps_5_0 main)
endforeach()
foreach(pair "LineClipLine;LineClip" "LineClipBand;LineClip" "AngleClipNarrow;AngleClip" "AngleClipWide;AngleClip")
  list(GET pair 0 name)
  list(GET pair 1 include)
  add_custom_command(OUTPUT "${KELVRA2_SHADER_DIR}/effects/filter/${name}.h" APPEND
                     DEPENDS "${CMAKE_SOURCE_DIR}/effects/filter/${include}.hlsli")
endforeach()
foreach(name Ripple RasterH RasterV RasterHRandom RasterVRandom Polar ImageLoopTile)
  kelvra2_add_shader(kelvra2lib effects/filter/${name}.hlsl ps_5_0 main)
endforeach()
foreach(name RasterH RasterV RasterHRandom RasterVRandom)
  add_custom_command(OUTPUT "${KELVRA2_SHADER_DIR}/effects/filter/${name}.h" APPEND
                     DEPENDS "${CMAKE_SOURCE_DIR}/effects/filter/RasterPass.hlsli")
endforeach()
# The processing, clipping, resize and mask filters' shaders.
foreach(name MaskShape Sharpen NoiseReduction Deinterlace MosaicCells MosaicTiles ImageComposite Noise SharpenBlurX
             ResizeLinear ResizeArea ResizeLinearSampled SharpenInside SharpenBlurXInside)
  kelvra2_add_shader(kelvra2lib effects/filter/${name}.hlsl ps_5_0 main)
endforeach()
foreach(name Sharpen SharpenBlurX SharpenInside SharpenBlurXInside)
  add_custom_command(OUTPUT "${KELVRA2_SHADER_DIR}/effects/filter/${name}.h" APPEND
                     DEPENDS "${CMAKE_SOURCE_DIR}/effects/filter/SharpenBlur.hlsli")
endforeach()
add_custom_command(OUTPUT "${KELVRA2_SHADER_DIR}/effects/filter/SharpenInside.h" APPEND
                   DEPENDS "${CMAKE_SOURCE_DIR}/effects/filter/Sharpen.hlsl")
add_custom_command(OUTPUT "${KELVRA2_SHADER_DIR}/effects/filter/SharpenBlurXInside.h" APPEND
                   DEPENDS "${CMAKE_SOURCE_DIR}/effects/filter/SharpenBlurX.hlsl")
foreach(name MosaicCells MosaicTiles)
  add_custom_command(OUTPUT "${KELVRA2_SHADER_DIR}/effects/filter/${name}.h" APPEND
                     DEPENDS "${CMAKE_SOURCE_DIR}/effects/filter/MosaicLayout.hlsli")
endforeach()
add_custom_command(OUTPUT "${KELVRA2_SHADER_DIR}/effects/filter/ImageComposite.h" APPEND
                   DEPENDS "${CMAKE_SOURCE_DIR}/media/shader/Supersample.hlsli")
add_custom_command(OUTPUT "${KELVRA2_SHADER_DIR}/media/shader/ShrinkSupersample.h" APPEND
                   DEPENDS "${CMAKE_SOURCE_DIR}/media/shader/Supersample.hlsli")
foreach(path media/shader/ResizeLinearX media/shader/ResizeLinearY effects/filter/ResizeLinear)
  add_custom_command(OUTPUT "${KELVRA2_SHADER_DIR}/${path}.h" APPEND
                     DEPENDS "${CMAKE_SOURCE_DIR}/media/shader/ResizeLinear.hlsli")
endforeach()
kelvra2_add_shader(kelvra2lib effects/filter/PartialFilter.hlsl ps_5_0 main)
foreach(name DisplacementMove DisplacementRotate)
  kelvra2_add_shader(kelvra2lib effects/filter/${name}.hlsl ps_5_0 main)
  add_custom_command(OUTPUT "${KELVRA2_SHADER_DIR}/effects/filter/${name}.h" APPEND
                     DEPENDS "${CMAKE_SOURCE_DIR}/effects/filter/DisplacementMap.hlsli")
endforeach()
# The colour, key and decoration filters' shaders.
set(KELVRA2_COLOR_FILTER_SHADERS ColorCorrection Monochrome Gradation ColorChange ColorChangeErode ChromaKeyMap
    ChromaKeyCombine ChromaKeyCombineErode ColorKeyMask ColorKeyErode LuminanceKey EdgeColor EdgeLuminance EdgeAlpha
    BorderNear BorderNearPattern BorderWide BorderWidePattern FrameLine FrameLinePattern Bevel)
foreach(name ${KELVRA2_COLOR_FILTER_SHADERS})
  kelvra2_add_shader(kelvra2lib effects/filter/${name}.hlsl ps_5_0 main)
  foreach(include ColorSpace ChromaKeyConstants ChromaKeyCombine ColorChange ColorKeyConstants Erosion Edge Border
                  FrameLine)
    add_custom_command(OUTPUT "${KELVRA2_SHADER_DIR}/effects/filter/${name}.h" APPEND
                       DEPENDS "${CMAKE_SOURCE_DIR}/effects/filter/${include}.hlsli")
  endforeach()
endforeach()
# The transition masks' blur over four pixels a texel.
foreach(name MaskPack MaskBoxColumn MaskBoxRowPacked MaskUnpack)
  kelvra2_add_shader(kelvra2lib media/shader/${name}.hlsl ps_5_0 main)
endforeach()
