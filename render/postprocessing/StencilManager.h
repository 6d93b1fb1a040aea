#pragma once
// Stencil bits for area effects: each effect type in use holds one of the stencil bits 4 to 7,
// shared by all its users and published to shaders as a global integer; the bit goes back to the
// free queue when the last user leaves. Main thread (the free queue alone is thread-safe).
//
//   StencilManager stencils;
//   stencils.Init();
//   uint32_t ref = 0;
//   stencils.AddEffectLauncher(ref, StencilEffectType::example_saturate);    // ref |= 0x10
//   stencils.RemoveEffectLauncher(ref, StencilEffectType::example_saturate); // bit cleared again
#include <array>
#include <cstdint>
#include <map>
#include <memory>

#include "utility/collections/Concurrent.h"

namespace QKPostProcessing {

enum class StencilEffectType { example_saturate = 0 };
const char* StencilEffectTypeName(StencilEffectType type);

struct StencilUsage {
    uint32_t bitmask = 0;
    int32_t count = 0;
};

class StencilManager {
public:
    StencilManager();

    // Starts afresh: the four bits free in order (0x10 first), no users.
    void Init();
    // One more user of the type; its bit is OR-ed into `stencilValue`. Without a free bit the error
    // "当前帧Effect stencil mask已用完" is logged and `stencilValue` is left alone.
    void AddEffectLauncher(uint32_t& stencilValue, StencilEffectType type);
    // One user fewer; the type's bit is cleared from `stencilValue` (a value lacking it never gains
    // it), and the last user gives the bit back.
    void RemoveEffectLauncher(uint32_t& stencilValue, StencilEffectType type);

    RAZoro::Orbit::Tools::ConcurrentQueue<uint32_t>& UnusedMaskQueue() { return *_unusedMaskQueue; }
    const std::map<StencilEffectType, StencilUsage>& StencilUsageDict() const { return _stencilUsageDict; }
    const std::map<StencilEffectType, int>& ShaderPropertyName() const { return _shaderPropertyName; }

private:
    void SetEffect(StencilEffectType type, uint32_t stencilValue);
    void CloseEffect(StencilEffectType type, uint32_t bitmask);

    std::array<uint32_t, 4> _bitCanBeUsed;
    std::unique_ptr<RAZoro::Orbit::Tools::ConcurrentQueue<uint32_t>> _unusedMaskQueue;
    std::map<StencilEffectType, StencilUsage> _stencilUsageDict;
    std::map<StencilEffectType, int> _shaderPropertyName;
};

}  // namespace QKPostProcessing
