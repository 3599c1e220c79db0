# The product's built-in shaders, compiled to DXBC at build time and embedded in kelvra2lib.
set(KELVRA2_PIXEL_SHADERS YuvToRgb RgbToYuv Copy FillColor FillWhite CopyOffset CopyOffsetClamp CopyDual
    AlphaToColor ScaleAlpha ScaleAlphaOffset SampleCopy Premultiply Unpremultiply Opaque ClampPremultiplied
    Saturate BoxShrinkX BoxShrinkY ShrinkSupersample ResizeLinearX ResizeLinearY ResizeAreaX ResizeAreaY
    LumaThreshold ExpCurve LogCurve LumaMask BlendComposite BlendCompositeOffset Yuy2PackedToRgb
    ObjectTexture ObjectColor)
foreach(name ${KELVRA2_PIXEL_SHADERS})
  kelvra2_add_shader(kelvra2lib media/shader/${name}.hlsl ps_5_0 main)
endforeach()
foreach(name FullScreenVertex FullScreenTexVertex ObjectTextureVertex ObjectColorVertex)
  kelvra2_add_shader(kelvra2lib media/shader/${name}.hlsl vs_5_0 main)
endforeach()
foreach(name PutPixel CopyPixel CopyPixelFrom)
  kelvra2_add_shader(kelvra2lib media/shader/${name}.hlsl cs_5_0 main)
endforeach()

# Shaders that include a shared file are rebuilt when it changes.
foreach(pair "BlendComposite;BlendMode" "BlendCompositeOffset;BlendMode" "PutPixel;PixelBlend"
             "CopyPixel;PixelBlend" "CopyPixelFrom;PixelBlend" "ObjectTexture;BlendMode"
             "ObjectTexture;ObjectConstant" "ObjectTexture;ObjectSample" "ObjectColor;BlendMode"
             "ObjectColor;ObjectConstant" "ObjectTextureVertex;ObjectConstant" "ObjectColorVertex;ObjectConstant")
  list(GET pair 0 name)
  list(GET pair 1 include)
  add_custom_command(OUTPUT "${KELVRA2_SHADER_DIR}/media/shader/${name}.h" APPEND
                     DEPENDS "${CMAKE_SOURCE_DIR}/media/shader/${include}.hlsli")
endforeach()

# The basic effects' own shaders, beside their code.
foreach(name BasicIndexMap BasicIndexMapTransposed BasicInvertColor BasicInvertAlpha)
  kelvra2_add_shader(kelvra2lib effects/object/${name}.hlsl ps_5_0 main)
endforeach()
