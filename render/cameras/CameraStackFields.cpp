// The camera stack's types and authored fields. Every field is optional; a value of the wrong kind
// or a delay that is not a finite number throws naming the field, and the component keeps its
// values: nothing is applied before every field has been read.
//
//   MainCamera, InsertOverlayCameras, InsertUICamera {"UsePostProcessing"}
//   InsertToBaseCamera {"delay", "IgnorePostProcessing", "InsertToCurrentMain", "IntertToAllMain",
//                       "InsertToFullScene", "AdditionalOverlayCamera": camera reference or null}
#include <cmath>
#include <limits>
#include <stdexcept>

#include "engine/assets/ComponentFields.h"
#include "engine/timeline/TimelineJson.h"
#include "render/cameras/MainCamera.h"

namespace {
using nlohmann::json;
using namespace engine::timeline_json;

ENGINE_REGISTER_COMPONENT(MainCamera);
ENGINE_REGISTER_COMPONENT(InsertOverlayCameras);
ENGINE_REGISTER_COMPONENT(InsertUICamera);
ENGINE_REGISTER_COMPONENT(InsertToBaseCamera);
ENGINE_REGISTER_COMPONENT(RenderTextureCleaner);

void loadMainCamera(engine::Component& c, const json& f, const engine::AssetResolver&) {
    auto& m = static_cast<MainCamera&>(c);
    m.UsePostProcessing = flag(f, "UsePostProcessing", m.UsePostProcessing);
}

void loadInsertToBaseCamera(engine::Component& c, const json& f, const engine::AssetResolver& resolve) {
    auto& in = static_cast<InsertToBaseCamera&>(c);
    const double delay = number(f, "delay", in.delay);
    if (std::fabs(delay) > std::numeric_limits<float>::max()) throw std::runtime_error("delay: out of range");
    const bool ignore = flag(f, "IgnorePostProcessing", in.IgnorePostProcessing);
    const bool current = flag(f, "InsertToCurrentMain", in.InsertToCurrentMain);
    const bool all = flag(f, "IntertToAllMain", in.IntertToAllMain);
    const bool full = flag(f, "InsertToFullScene", in.InsertToFullScene);
    engine::Camera* extra = in.AdditionalOverlayCamera.get();
    if (auto it = f.find("AdditionalOverlayCamera"); it != f.end())
        extra = engine::ComponentFields::ComponentReference<engine::Camera>(*it, resolve,
                                                                            "AdditionalOverlayCamera");
    in.delay = static_cast<float>(delay);
    in.IgnorePostProcessing = ignore;
    in.InsertToCurrentMain = current;
    in.IntertToAllMain = all;
    in.InsertToFullScene = full;
    in.AdditionalOverlayCamera = engine::Ref<engine::Camera>(extra);
}

bool registerTypes() {
    using engine::fullTypeName;
    for (const std::string& type :
         {fullTypeName<MainCamera>(), fullTypeName<InsertOverlayCameras>(), fullTypeName<InsertUICamera>()})
        engine::ComponentFields::Register(type, loadMainCamera);
    engine::ComponentFields::Register(fullTypeName<InsertToBaseCamera>(), loadInsertToBaseCamera);
    return true;
}
}  // namespace

// Kept by the linker through fish_cameras' link options.
extern "C" {
extern const bool fish_camera_types;
const bool fish_camera_types = registerTypes();
}
