/*
 * Lends four stencil bits to effect types and counts the users of each. The first user of a type
 * takes a bit from the queue and publishes it to shaders; later users share it through the
 * dictionary entry. The last to leave requeues the bit and erases the entry. Init must run first,
 * because it creates and fills the queue.
 */
#include "render/postprocessing/StencilManager.h"

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/Shader.h"

namespace QKPostProcessing {

const char* StencilEffectTypeName(StencilEffectType type) {
    switch (type) {
        case StencilEffectType::example_saturate:
            return "example_saturate";
    }
    return "?";
}

StencilManager::StencilManager() : _bitCanBeUsed{0x10, 0x20, 0x40, 0x80} {}

void StencilManager::Init() {
    _unusedMaskQueue = std::make_unique<RAZoro::Orbit::Tools::ConcurrentQueue<uint32_t>>();
    _stencilUsageDict.clear();
    for (uint32_t bit : _bitCanBeUsed) _unusedMaskQueue->Enqueue(bit);
    _shaderPropertyName = {
        {StencilEffectType::example_saturate, engine::Shader::PropertyToID("_AreaPostEffectRef_Saturate")}};
}

void StencilManager::AddEffectLauncher(uint32_t& stencilValue, StencilEffectType type) {
    if (auto it = _stencilUsageDict.find(type); it != _stencilUsageDict.end()) {
        ++it->second.count;
        stencilValue |= it->second.bitmask;
        return;
    }
    uint32_t bit = 0;
    if (!_unusedMaskQueue || !_unusedMaskQueue->TryDequeue(bit)) {
        engine::Debug::LogError("当前帧Effect stencil mask已用完");
        return;
    }
    _stencilUsageDict[type] = {bit, 1};
    SetEffect(type, bit);
    stencilValue |= bit;
}

void StencilManager::RemoveEffectLauncher(uint32_t& stencilValue, StencilEffectType type) {
    auto it = _stencilUsageDict.find(type);
    if (it == _stencilUsageDict.end()) {
        engine::Debug::LogError(fmt::format("没有找到后处理{}正在渲染的记录", StencilEffectTypeName(type)));
        return;
    }
    // The count drops whatever stencilValue holds, so each call must pair with an earlier
    // successful add.
    --it->second.count;
    const StencilUsage usage = it->second;
    // Only this type's bit goes: with 0x10 held here, 0x30 becomes 0x20.
    stencilValue &= ~usage.bitmask;
    if (usage.count == 0) CloseEffect(type, usage.bitmask);
}

void StencilManager::SetEffect(StencilEffectType type, uint32_t stencilValue) {
    auto it = _shaderPropertyName.find(type);
    // A type without a property name keeps its bit but publishes nothing.
    if (it == _shaderPropertyName.end()) return;
    engine::CommandBuffer cmd;
    cmd.SetGlobalInt(it->second, static_cast<int>(stencilValue));
    engine::ScriptableRenderContext::current().ExecuteCommandBuffer(cmd);
}

void StencilManager::CloseEffect(StencilEffectType type, uint32_t bitmask) {
    // The bit joins the back of the queue: if 0x10 is taken and freed after Init, the next new
    // type gets 0x20.
    _unusedMaskQueue->Enqueue(bitmask);
    _stencilUsageDict.erase(type);
}

}  // namespace QKPostProcessing
