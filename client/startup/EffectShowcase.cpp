/*
 * Cycles through a fixed table of post-processing looks on its object's volume, with one look
 * enabled at a time. On start it makes sure there is a profile, adds the looks' renderer names to
 * the manager and shows the first look. Update then counts frames and calls show with the next
 * index, which wraps round at the end of the table. Show also asks for captures, up to one per
 * table entry, once the manager is active.
 */
#include "client/startup/EffectShowcase.h"

#include <algorithm>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/FrameCaptureRequest.h"
#include "engine/render/Volume.h"
#include "render/postprocessing/ColorEffects.h"
#include "render/postprocessing/EdgeEffects.h"
#include "render/postprocessing/GlitchEffects.h"
#include "render/postprocessing/ImageEffects.h"
#include "render/postprocessing/QKPostProcessingManager.h"

namespace ROZazuvi::startup {

namespace {
using namespace QKPostProcessing;

// The name serves three uses: with "Renderer" appended it names the renderer, and it also appears
// in the log line and the capture request.
struct Look {
    const char* component;
    // The component in the profile (added when missing), set to a value that shows.
    VolumeSetting* (*add)(engine::VolumeProfile&);
};

template <class T>
T* added(engine::VolumeProfile& p) {
    return p.Add<T>();
}

// The order here is the order of the tour, and the loops take their length from the table, so a
// new look needs just one entry.
const Look kLooks[] = {
    {"ColorAdjustmentTechnicolor",
     [](engine::VolumeProfile& p) -> VolumeSetting* {
         auto* s = added<ColorAdjustmentTechnicolor>(p);
         s->indensity.Override(1);
         return s;
     }},
    {"EdgeDetectionSobel",
     [](engine::VolumeProfile& p) -> VolumeSetting* {
         auto* s = added<EdgeDetectionSobel>(p);
         s->edgeWidth.Override(1);
         return s;
     }},
    {"GlitchDigitalStripe",
     [](engine::VolumeProfile& p) -> VolumeSetting* {
         auto* s = added<GlitchDigitalStripe>(p);
         s->intensity.Override(0.4f);
         return s;
     }},
    {"PixelizeHexagon",
     [](engine::VolumeProfile& p) -> VolumeSetting* {
         auto* s = added<PixelizeHexagon>(p);
         s->pixelSize.Override(0.1f);
         s->useAutoScreenRatio.Override(true);
         return s;
     }},
    {"AuroraVignette", [](engine::VolumeProfile& p) -> VolumeSetting* { return added<AuroraVignette>(p); }},
};
}  // namespace

void EffectShowcase::start() {
    auto* volume = gameObject()->GetComponent<engine::Volume>();
    if (!volume) {
        engine::Debug::LogWarning("EffectShowcase: no volume on " + gameObject()->name());
        // Disabling the component stops the updates, so a missing volume is warned about once.
        setEnabled(false);
        return;
    }
    if (!volume->profile) volume->profile = std::make_shared<engine::VolumeProfile>();
    // The renderers of the tour join the manager's list (it makes them when it starts).
    if (auto* manager = gameObject()->GetComponent<QKPostProcessingManager>())
        for (const Look& look : kLooks) {
            const std::string type = std::string(look.component) + "Renderer";
            if (std::find(manager->renderers.begin(), manager->renderers.end(), type) ==
                manager->renderers.end())
                manager->renderers.push_back(type);
        }
    // Two null pointers would compare equal, hence the second test. The refresh happens only when
    // this object's manager is the current instance, so that the names just added are taken up.
    if (QKPostProcessingManager::Instance() == gameObject()->GetComponent<QKPostProcessingManager>() &&
        QKPostProcessingManager::Instance())
        QKPostProcessingManager::Instance()->UpdateRenderers();
    show(0);
}

void EffectShowcase::update() {
    // An interval of zero or less counts as 1, which changes the look every frame.
    if (++frames_ < std::max(interval, 1)) return;
    frames_ = 0;
    show(next_);
}

void EffectShowcase::show(std::size_t index) {
    auto* volume = gameObject()->GetComponent<engine::Volume>();
    if (!volume || !volume->profile) return;
    constexpr std::size_t n = std::size(kLooks);
    // After the fifth look next_ is 5, and 5 % 5 brings the tour back to the first.
    index %= n;
    // One look on at a time.
    for (std::size_t i = 0; i < n; ++i) kLooks[i].add(*volume->profile)->enableEffect.Override(i == index);
    next_ = index + 1;
    current_ = kLooks[index].component;
    engine::Debug::Log("fishclient: effect " + current_);
    // Asked only once the post-processing manager is on (the shader bundle is in): before, the
    // looks draw nothing.
    auto* manager = gameObject()->GetComponent<QKPostProcessingManager>();
    // Looks shown before the manager is active do not use up the count. Captures start with
    // whichever look comes next, and five in a row cover the whole table.
    if (capturesAsked_ < n && manager && manager->isActiveAndEnabled()) {
        ++capturesAsked_;
        engine::FrameCaptureRequest::Request("effect " + current_);
    }
}

}  // namespace ROZazuvi::startup
