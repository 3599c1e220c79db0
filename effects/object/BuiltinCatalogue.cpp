// The built-in effects in registration order, which is also their default menu order.
#include "effect/EffectService.h"
#include "effects/filter/BlurFilters.h"
#include "effects/filter/ClipFilters.h"
#include "effects/filter/ColorFilters.h"
#include "effects/filter/DecorationFilters.h"
#include "effects/filter/KeyFilters.h"
#include "effects/filter/LightFilters.h"
#include "effects/filter/PlacementFilters.h"
#include "effects/filter/RegistryBlur.h"
#include "effects/filter/RegistryClipMask.h"
#include "effects/filter/ProcessFilters.h"
#include "effects/filter/TransformFilters.h"
#include "effects/object/AudioEffects.h"
#include "effects/object/BasicEffects.h"
#include "effects/object/CameraEffects.h"
#include "effects/object/ControlEffects.h"
#include "effects/object/InputEffects.h"
#include "effects/object/OutputEffects.h"
#include "effects/object/ParticleOutput.h"
#include "effects/object/TextInput.h"
#include "effects/object/TransitionEffects.h"
#include "script/ScriptEffect.h"

namespace Effect {

// Fills the effect service with the built-in classes, one call per class. The order of the calls
// is itself data: moving a line moves the effect in the default menu. A new effect needs its
// header above, because registerEffect takes the class as a template argument, and a line here at
// the place where it should appear.
void EffectService::registerBuiltinEffects() {
    // Both install calls come ahead of the first registration, so whatever they set up is in place
    // before any effect class is registered.
    RegistryBlur::install();
    RegistryClipMask::install();
    registerEffect<MovieLoad>();
    registerEffect<ImageLoad>();
    // AudioLoad declares itself as kKindInput with audio as its medium.
    registerEffect<AudioLoad>();
    registerEffect<ModelLoad>();
    registerEffect<TextInput>();
    registerEffect<FigureLoad>();
    registerEffect<SceneLoad>();
    // These three take their picture or sound from the render in progress instead of from a source
    // of their own.
    registerEffect<FrameLoad>();
    registerEffect<AudioBufferLoad>();
    registerEffect<BeforeObjectLoad>();
    registerEffect<VideoOutput>();
    registerEffect<AudioOutput>();
    registerEffect<MovieOutput>();
    registerEffect<SimpleOutput>();
    registerEffect<ParticleOutput>();
    registerEffect<PartEffect>();
    registerEffect<GroupControl>();
    registerEffect<GroupAudioControl>();
    // CameraControl is of the control kind: it works on the whole frame through controlVideo,
    // where a filter works on one object's picture.
    registerEffect<CameraControl>();
    registerEffect<TimeControl>();
    registerEffect<WaveImageInput>();
    registerEffect<ColorFilter>();
    registerEffect<GradationFilter>();
    registerEffect<MonochromeFilter>();
    registerEffect<ColorChangeFilter>();
    registerEffect<ExpandedColorFilter>();
    registerEffect<ClipFilter>();
    registerEffect<LineClipFilter>();
    registerEffect<AngleClipFilter>();
    registerEffect<MaskFilter>();
    registerEffect<BokashiFilter>();
    registerEffect<BokehFilter>();
    registerEffect<BlurFilter>();
    registerEffect<BlurDirectionFilter>();
    registerEffect<MotionBlurFilter>();
    registerEffect<BorderBlurFilter>();
    registerEffect<GlowFilter>();
    registerEffect<BloomFilter>();
    registerEffect<FlashFilter>();
    registerEffect<DiffusionFilter>();
    registerEffect<LightFilter>();
    registerEffect<ColorShiftFilter>();
    registerEffect<BorderFilter>();
    registerEffect<FrameLineFilter>();
    registerEffect<DropShadowFilter>();
    registerEffect<BevelFilter>();
    registerEffect<ChromaKeyFilter>();
    registerEffect<LuminanceKeyFilter>();
    registerEffect<ColorKeyFilter>();
    registerEffect<EdgeFilter>();
    registerEffect<RippleFilter>();
    registerEffect<RasterFilter>();
    registerEffect<PolarFilter>();
    registerEffect<DisplacementFilter>();
    registerEffect<ResizeFilter>();
    registerEffect<ImageComposite>();
    registerEffect<ShapeFilter>();
    registerEffect<NoiseReductionFilter>();
    registerEffect<DeinterlaceFilter>();
    registerEffect<NoiseFilter>();
    registerEffect<MosaicFilter>();
    registerEffect<TempDraw>();
    registerEffect<ImageLoop>();
    registerEffect<ObjectDivide>();
    registerEffect<FadeFilter>();
    registerEffect<WipeFilter>();
    registerEffect<SceneChange>();
    registerEffect<QuakeFilter>();
    registerEffect<ScriptEdit>();
    registerEffect<CameraLight>();
    registerEffect<CameraLightAmbient>();
    registerEffect<CameraLightBloom>();
    registerEffect<MaterialSetting>();
    registerEffect<CameraOption>();
    // The basic effects follow the order of their declarations: first the four that change
    // placement, then the three that draw a new image. Keep the two groups together when adding to
    // them, since the order shows in the menu.
    registerEffect<BasicMove>();
    registerEffect<BasicScale>();
    registerEffect<BasicAlpha>();
    registerEffect<BasicAngle>();
    registerEffect<BasicExpand>();
    registerEffect<BasicRotate>();
    registerEffect<BasicInvert>();
    // The audio filters stay together too. Fade and mono mix rewrite samples, while the volume
    // filter only sets gains.
    registerEffect<AudioFadeFilter>();
    registerEffect<AudioMonoFilter>();
    registerEffect<AudioVolume>();
    // Registered last, so it comes after the other effects in the default order.
    registerEffect<FilterObject>();
}

}  // namespace Effect
