// What scripts see of the camera effect drivers: their public fields (checked: a NaN, an infinity or
// a value outside a field's range is refused naming the member) with the volume each acts on, the
// stage-bloom marker's count and the bloom manager's switches.
#include <cfloat>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "client/core/lua/SingletonBindings.h"
#include "engine/lua/Bind.h"
#include "engine/lua/ValueChecks.h"
#include "render/cameras/CameraBloom.h"
#include "render/cameras/CameraColorGradientMappingEffect.h"
#include "render/cameras/CameraVolumeEffects.h"

namespace lua = engine::lua;
using engine::Color;
using engine::Vector2;

namespace {

// Refuses a value the field can't hold, before anything is stored. Both ends are allowed: with 0
// to 1, 0 and 1 pass and 1.5 throws.
void requireRange(const std::string& member, double v, double lo, double hi) {
    // This has to come before the range test: a NaN compares false with both limits, so the test
    // below would let it through.
    lua::requireFinite(member, v);
    if (v < lo || v > hi)
        throw std::invalid_argument(member + ": " + std::to_string(v) + " is outside " + std::to_string(lo) +
                                    " to " + std::to_string(hi));
}

// Members of one bound class, named "Class.member" in their errors.
template <class T>
struct Fields {
    // Open to callers so that a chain can step out through `.c` to the plain builder for
    // properties that need a check of their own. The helpers below aren't available after that
    // step, so they come first in a chain.
    lua::ClassBuilder<T> c;
    // Prefix of the member names in errors, such as "CameraBlurEffect.Duration".
    std::string cls;

    // The setter takes a double and compares it before narrowing. The default limits are those of
    // a float, so 1e39, finite as a double but beyond FLT_MAX, is refused and never reaches the
    // cast.
    Fields& number(const char* name, float T::*f, double lo = -FLT_MAX, double hi = FLT_MAX) {
        const std::string member = cls + "." + name;
        // The lambdas capture by value because they are kept after this short-lived helper is
        // gone.
        c.property(
            name, [f](const T& o) { return o.*f; },
            [f, member, lo, hi](T& o, double v) {
                // Throws before the assignment, so a refused value leaves the field as it was.
                requireRange(member, v, lo, hi);
                o.*f = static_cast<float>(v);
            });
        return *this;
    }
    // Whole-number fields also arrive as doubles, so a fraction is refused here instead of being
    // cut off silently.
    Fields& integer(const char* name, int T::*f, int lo, int hi) {
        const std::string member = cls + "." + name;
        c.property(
            name, [f](const T& o) { return o.*f; },
            [f, member, lo, hi](T& o, double v) {
                requireRange(member, v, lo, hi);
                // The range check above must run first, since converting a double that an int
                // can't hold is undefined. A value of 2.5 becomes 2, differs from 2.5 and is
                // refused; 3.0 survives the round trip and is stored as 3.
                if (v != static_cast<double>(static_cast<int>(v)))
                    throw std::invalid_argument(member + ": a whole number expected");
                o.*f = static_cast<int>(v);
            });
        return *this;
    }
    // Channels have no range, only the finite check, so values above 1 are accepted.
    Fields& color(const char* name, Color T::*f) {
        const std::string member = cls + "." + name;
        c.property(
            name, [f](const T& o) { return o.*f; },
            [f, member](T& o, const Color& v) {
                // All four channels are checked before the assignment, so one bad channel can't
                // leave a half-changed colour.
                for (float x : {v.r, v.g, v.b, v.a}) lua::requireFinite(member, x);
                o.*f = v;
            });
        return *this;
    }
    // Both components are checked before either is stored; there is no range, so points outside 0
    // to 1 pass.
    Fields& vector2(const char* name, Vector2 T::*f) {
        const std::string member = cls + "." + name;
        c.property(
            name, [f](const T& o) { return o.*f; },
            [f, member](T& o, const Vector2& v) {
                lua::requireFinite(member, v.x);
                lua::requireFinite(member, v.y);
                o.*f = v;
            });
        return *this;
    }
    // The volume whose profile the driver acts on; nil is none (every volume is searched).
    Fields& volume(const char* name, engine::Ref<engine::Volume> T::*f) {
        // Scripts exchange a plain pointer, while the field holds an engine::Ref built from it on
        // each write.
        c.property(
            name, [f](const T& o) { return (o.*f).get(); },
            [f](T& o, engine::Volume* v) { o.*f = engine::Ref<engine::Volume>(v); });
        return *this;
    }
    // Bound directly, with no setter of its own: a bool has no value to refuse.
    Fields& flag(const char* name, bool T::*f) {
        c.field(name, f);
        return *this;
    }
    // An animation curve field; nil is none.
    Fields& curve(const char* name, std::shared_ptr<engine::AnimationCurve> T::*f) {
        // Curves cross to scripts by value. A script that reads a curve and alters it changes its
        // own copy, and must assign that copy back for the driver to see it.
        c.property(
            name,
            [f](const T& o) {
                // An empty pointer must be tested before it is dereferenced; it turns into an
                // empty optional.
                return o.*f ? std::optional<engine::AnimationCurve>(*(o.*f))
                            : std::optional<engine::AnimationCurve>();
            },
            [f](T& o, std::optional<engine::AnimationCurve> v) {
                // Each write makes a new curve object instead of altering the old one, so whoever
                // still shares the previous pointer keeps the previous curve.
                o.*f = v ? std::make_shared<engine::AnimationCurve>(std::move(*v)) : nullptr;
            });
        return *this;
    }
};

// Starts a class derived from engine::Behaviour and wraps its builder. T must be given by the
// caller, since it appears in no argument.
template <class T>
Fields<T> fields(lua::Registrar& r, const char* name) {
    // Fills the members in the order they are declared, builder first and then the name, so that
    // order in Fields must be kept.
    return Fields<T>{r.beginClass<T, engine::Behaviour>(name), name};
}

}  // namespace

// Each statement below binds one enumeration or class. The helper chains work on a temporary that
// lives until the end of its statement, so no reference to it may be kept for a later one.
FISH_LUA_BINDINGS(RenderCameras) {
    using QKPostProcessing::FilmGrainLookup;
    using QKPostProcessing::RadialBlurQuality;

    // The script names repeat the spelling of the enumerators, and scripts look them up by these
    // strings. A new quality must also go into the list that the QualityLevel setter checks
    // further down.
    r.enumeration<RadialBlurQuality>(
        "RadialBlurQuality", {{"RadialBlur_4Tap_Fatest", RadialBlurQuality::RadialBlur_4Tap_Fatest},
                              {"RadialBlur_6Tap", RadialBlurQuality::RadialBlur_6Tap},
                              {"RadialBlur_8Tap_Balance", RadialBlurQuality::RadialBlur_8Tap_Balance},
                              {"RadialBlur_10Tap", RadialBlurQuality::RadialBlur_10Tap},
                              {"RadialBlur_12Tap", RadialBlurQuality::RadialBlur_12Tap},
                              {"RadialBlur_20Tap_Quality", RadialBlurQuality::RadialBlur_20Tap_Quality},
                              {"RadialBlur_30Tap_Extreme", RadialBlurQuality::RadialBlur_30Tap_Extreme}});
    // Custom has to stay the highest value: the Type setter below uses it as its upper limit and
    // would refuse anything above it.
    r.enumeration<FilmGrainLookup>("FilmGrainLookup", {{"Thin1", FilmGrainLookup::Thin1},
                                                       {"Thin2", FilmGrainLookup::Thin2},
                                                       {"Medium1", FilmGrainLookup::Medium1},
                                                       {"Medium2", FilmGrainLookup::Medium2},
                                                       {"Medium3", FilmGrainLookup::Medium3},
                                                       {"Medium4", FilmGrainLookup::Medium4},
                                                       {"Medium5", FilmGrainLookup::Medium5},
                                                       {"Medium6", FilmGrainLookup::Medium6},
                                                       {"Large01", FilmGrainLookup::Large01},
                                                       {"Large02", FilmGrainLookup::Large02},
                                                       {"Custom", FilmGrainLookup::Custom}});

    // Duration gives only a lower limit, so its upper one is the largest float.
    // RadialBlurIteration must be at least 1, whereas KawaseBlurIteration may be 0.
    fields<CameraBlurEffect>(r, "CameraBlurEffect")
        .color("MaskColor", &CameraBlurEffect::MaskColor)
        .number("RadialBlurOffset", &CameraBlurEffect::RadialBlurOffset, 0, 1)
        .integer("RadialBlurIteration", &CameraBlurEffect::RadialBlurIteration, 1, 10)
        .number("RadialBlurFade", &CameraBlurEffect::RadialBlurFade, 0, 1)
        .number("KawaseBlurOffset", &CameraBlurEffect::KawaseBlurOffset, 0, 5)
        .integer("KawaseBlurIteration", &CameraBlurEffect::KawaseBlurIteration, 0, 15)
        .integer("RTDownScaling", &CameraBlurEffect::RTDownScaling, 1, 8)
        .number("Duration", &CameraBlurEffect::Duration, 0)
        .volume("AffectVolume", &CameraBlurEffect::AffectVolume);

    // Binds the fields that both colour drivers inherit. It is generic because each driver has its
    // own Fields type; the pointers to base members convert to pointers to members of the derived
    // class. decltype(auto) keeps the result a reference to the caller's helper, so the chain can
    // go on without copying it.
    auto colorFields = [](auto&& f) -> decltype(auto) {
        return f.color("Color1", &CameraColorEffectBase::Color1)
            .color("Color2", &CameraColorEffectBase::Color2)
            .number("Threshold", &CameraColorEffectBase::Threshold, 0, 1)
            .number("Smoothness", &CameraColorEffectBase::Smoothness, 0, 1)
            .volume("AffectVolume", &CameraColorEffectBase::AffectVolume);
    };
    // This driver has nothing beyond the shared fields, so the returned reference is dropped.
    colorFields(fields<CameraColorEffect>(r, "CameraColorEffect"));
    // The reference returned by colorFields points to the temporary made by fields, which is still
    // alive here because the whole chain is one statement.
    colorFields(fields<CameraColorEffectWithAnimCurve>(r, "CameraColorEffectWithAnimCurve"))
        .curve("Curve", &CameraColorEffectWithAnimCurve::Curve)
        .number("Duration", &CameraColorEffectWithAnimCurve::Duration, 0);

    // BlurRadius may be negative, down to -1. RadialCenter is only checked for being finite.
    fields<CameraRadialBlur2Effect>(r, "CameraRadialBlur2Effect")
        .number("BlurRadius", &CameraRadialBlur2Effect::BlurRadius, -1, 1)
        .vector2("RadialCenter", &CameraRadialBlur2Effect::RadialCenter)
        .volume("AffectVolume", &CameraRadialBlur2Effect::AffectVolume)
        .c.property("QualityLevel", &CameraRadialBlur2Effect::QualityLevel,
                    [](CameraRadialBlur2Effect& e, RadialBlurQuality q) {
                        // The value is checked against a list of the allowed qualities, not
                        // against a lowest and a highest one, so a number between two enumerators
                        // is refused too. The list must match the enumeration registered above.
                        e.QualityLevel = lua::requireEnum(
                            "CameraRadialBlur2Effect.QualityLevel", q,
                            {RadialBlurQuality::RadialBlur_4Tap_Fatest, RadialBlurQuality::RadialBlur_6Tap,
                             RadialBlurQuality::RadialBlur_8Tap_Balance, RadialBlurQuality::RadialBlur_10Tap,
                             RadialBlurQuality::RadialBlur_12Tap, RadialBlurQuality::RadialBlur_20Tap_Quality,
                             RadialBlurQuality::RadialBlur_30Tap_Extreme});
                    });

    // The two offsets may have any finite components; only Intensity is limited.
    fields<CameraRGSplitEffect>(r, "CameraRGSplitEffect")
        .vector2("ROffset", &CameraRGSplitEffect::ROffset)
        .vector2("BOffset", &CameraRGSplitEffect::BOffset)
        .number("Intensity", &CameraRGSplitEffect::Intensity, 0, 1)
        .volume("AffectVolume", &CameraRGSplitEffect::AffectVolume);

    // Scale starts at 0.01, so zero and negative values are refused. Intensity may take either
    // sign, while the two multipliers may not be negative.
    fields<CameraLensDistortionEffect>(r, "CameraLensDistortionEffect")
        .number("Intensity", &CameraLensDistortionEffect::Intensity, -1, 1)
        .number("XMultiplier", &CameraLensDistortionEffect::XMultiplier, 0, 1)
        .number("YMultiplier", &CameraLensDistortionEffect::YMultiplier, 0, 1)
        .vector2("Center", &CameraLensDistortionEffect::Center)
        .number("Scale", &CameraLensDistortionEffect::Scale, 0.01, 5)
        .volume("AffectVolume", &CameraLensDistortionEffect::AffectVolume);

    // The volume is the only member scripts can reach on this driver.
    fields<CameraColorGradientMappingEffect>(r, "CameraColorGradientMappingEffect")
        .volume("AffectVolume", &CameraColorGradientMappingEffect::AffectVolume);

    // The ranged fields and the volume come first, because after `.c` the chain continues on the
    // plain builder.
    fields<CameraQKFilmGrainEffect>(r, "CameraQKFilmGrainEffect")
        .number("Intensity", &CameraQKFilmGrainEffect::Intensity, 0, 1)
        .number("Response", &CameraQKFilmGrainEffect::Response, 0, 1)
        .volume("AffectVolume", &CameraQKFilmGrainEffect::AffectVolume)
        .c
        .property("Type", &CameraQKFilmGrainEffect::Type,
                  [](CameraQKFilmGrainEffect& e, FilmGrainLookup t) {
                      // Tests the two ends only, which relies on the enumerators running from 0 to
                      // Custom without gaps; a gap would let a value without a name through. A
                      // value of -1, or one more than Custom, throws and leaves Type unchanged.
                      if (static_cast<int>(t) < 0 ||
                          static_cast<int>(t) > static_cast<int>(FilmGrainLookup::Custom))
                          throw std::invalid_argument(
                              "CameraQKFilmGrainEffect.Type: " + std::to_string(static_cast<int>(t)) +
                              " is not one of its values");
                      e.Type = t;
                  })
        .property(
            "Texture", [](const CameraQKFilmGrainEffect& e) { return e.Texture.get(); },
            [](CameraQKFilmGrainEffect& e, engine::Texture* t) { e.Texture = t; });

    // `intensity` is a bool here, unlike the numeric Intensity of the other drivers. The numbers
    // use the default limits, so negative ones are accepted and only non-finite or oversized ones
    // are refused.
    fields<CameraChromaticAberration>(r, "CameraChromaticAberration")
        .flag("intensity", &CameraChromaticAberration::intensity)
        .number("intensityMax", &CameraChromaticAberration::intensityMax)
        .number("delayTime", &CameraChromaticAberration::delayTime)
        .number("durationTime", &CameraChromaticAberration::durationTime)
        .number("delayCounting", &CameraChromaticAberration::delayCounting)
        .curve("curve", &CameraChromaticAberration::curve)
        .c.method("UpdateIntensityValue", &CameraChromaticAberration::UpdateIntensityValue)
        .method("CloseIntensity", &CameraChromaticAberration::CloseIntensity);
    // The class is completed first and the finished builder is then handed over to be bound as a
    // singleton. `isOperation` and `Count` are given a getter and no setter.
    ROZazuvi::bindComponentSingleton(
        r.beginClass<CameraChromaticAberrationMgr, engine::Behaviour>("CameraChromaticAberrationMgr")
            .method("AddCameraVolumeEffect", &CameraChromaticAberrationMgr::AddCameraVolumeEffect)
            .method("RemoveCameraVolumeEffect", &CameraChromaticAberrationMgr::RemoveCameraVolumeEffect)
            .property("isOperation", [](const CameraChromaticAberrationMgr& m) { return m.isOperation; })
            .property("Count", [](const CameraChromaticAberrationMgr& m) {
                // Counts the effects held at the moment of the read; the size is cast to int for
                // the script side.
                return static_cast<int>(m.effects.size());
            }));

    // Threshold, Intensity and Clamp have no upper limit but that of a float; Scatter alone is
    // held to 0 to 1. No volume is bound for this driver.
    fields<CameraBloomEffect>(r, "CameraBloomEffect")
        .color("Tint", &CameraBloomEffect::Tint)
        .number("Threshold", &CameraBloomEffect::Threshold, 0)
        .number("Intensity", &CameraBloomEffect::Intensity, 0)
        .number("Scatter", &CameraBloomEffect::Scatter, 0, 1)
        .number("Clamp", &CameraBloomEffect::Clamp, 0);
    // Belongs to the class, so scripts need no instance to read it. The function is called on each
    // read, so the answer is current.
    r.beginClass<ActiveStageBloom, engine::Behaviour>("ActiveStageBloom").staticProperty("IsActive", [] {
        return ActiveStageBloom::IsActive();
    });
    // Only the two switches are offered to scripts; none of the manager's fields is bound.
    ROZazuvi::bindComponentSingleton(
        r.beginClass<CameraBloomManager, engine::Behaviour>("CameraBloomManager")
            .method("SetStageBloom", &CameraBloomManager::SetStageBloom)
            .method("SetUIBackgroundBloom", &CameraBloomManager::SetUIBackgroundBloom));
}
