#pragma once
// Scene-wide render settings that shaders read: the fog switch. Main thread only.
namespace engine {

class RenderSettings {
public:
    static bool fog();
    static void setFog(bool on);
};

}  // namespace engine
