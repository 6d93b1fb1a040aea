#pragma once
// The 32 object layers and their names.
#include <string>

namespace engine {

class LayerMask {
public:
    static constexpr int kLayerCount = 32;
    // -1 for a name no layer has.
    static int NameToLayer(const std::string& name);
    // Empty for an unnamed or out-of-range layer.
    static std::string LayerToName(int layer);
    static void setLayerName(int layer, std::string name);
    static void reset();
};

}  // namespace engine
