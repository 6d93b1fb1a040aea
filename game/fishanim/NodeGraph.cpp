// The walk from one node-graph root to a playlist of stage names.
#include <fmt/format.h>

#include "engine/core/Log.h"
#include "game/fishanim/AnimData.h"

namespace Fishing::FishAnim {

std::vector<std::string> AnimData::GetStageNames(int index) {
    std::vector<std::string> stageNames;
    if (index >= 0 && static_cast<std::size_t>(index) < roots.size() &&
        roots[static_cast<std::size_t>(index)])
        GetStagesWithRootNode(*roots[static_cast<std::size_t>(index)], stageNames);
    return stageNames;
}

// Only stage nodes and select nodes contribute; other kinds are skipped with their subtrees.
void AnimData::WalkChild(NGNode& child, std::vector<std::string>& stageNames) {
    if (child.nodeType == NGNodeType::StageNode) {
        if (auto* n = dynamic_cast<NGStageNode*>(&child)) GetStagesWithStageNode(*n, stageNames);
    } else if (child.nodeType == NGNodeType::NodeSelecter) {
        if (auto* n = dynamic_cast<NGSelectNode*>(&child)) GetStagesWithSelectNode(*n, stageNames);
    }
}

void AnimData::GetStagesWithRootNode(const NGRoot& root, std::vector<std::string>& stageNames) {
    for (const auto& child : root.nodes)
        if (child) WalkChild(*child, stageNames);
}

void AnimData::GetStagesWithStageNode(NGStageNode& stagenode, std::vector<std::string>& stageNames) {
    // The stored repeat count; its data name is not looked up.
    const int count = stagenode.repeatTimes ? stagenode.repeatTimes->value : 0;
    for (int pass = 1; pass <= count; ++pass) {
        // A node without a selector (selecter type other than sequence or random) lists its
        // stages in stored order.
        SharedList<std::string> names = stagenode.stages;
        if (stagenode.selector) {
            stagenode.selector->Reset();
            names = stagenode.selector->Selects();
        }
        if (names) stageNames.insert(stageNames.end(), names->begin(), names->end());
    }
    for (const auto& child : stagenode.nodes)
        if (child) WalkChild(*child, stageNames);
}

void AnimData::GetStagesWithSelectNode(const NGSelectNode& selectnode, std::vector<std::string>& stageNames) {
    if (!selectnode.value) return;
    const auto childCount = selectnode.nodes.size();
    auto walk = [&](int i) {
        if (i >= 0 && static_cast<std::size_t>(i) < childCount &&
            selectnode.nodes[static_cast<std::size_t>(i)])
            WalkChild(*selectnode.nodes[static_cast<std::size_t>(i)], stageNames);
    };
    // Only an empty data name decides; the reference flag is not consulted.
    if (selectnode.value->dataName.empty()) {
        walk(selectnode.value->value);
        return;
    }
    auto* list = dynamic_cast<DataIntList*>(GetData(selectnode.value->dataName).get());
    if (!list || list->type != DataType::IntList) return;
    // An integer list built without selector parameters hands out its items in stored order.
    SharedList<DataInt> items = list->selector ? list->selector->Selects() : list->list;
    if (!items) return;
    for (const auto& item : *items) {
        if (item.value < 0 || static_cast<std::size_t>(item.value) >= childCount) {
            engine::Debug::LogError(fmt::format("xxxxxxx越界xxxxxx 播放{0} 共{1}", item.value, childCount));
            return;
        }
        walk(item.value);
    }
}

}  // namespace Fishing::FishAnim
