#pragma once
// The graph that chooses which stages a director plays: each root's walk yields a playlist of
// stage names from its stage nodes and select nodes.
#include <memory>
#include <string>
#include <vector>

#include "game/fishanim/AnimModel.h"
#include "game/fishanim/Selectors.h"

namespace Fishing::FishAnim {

struct NGNodeType {
    enum : int { Root = 0, StageNode = 1, RandomSelecter = 2, BooleanSelecter = 3, NodeSelecter = 4 };
};

struct SelecterType {
    enum : int { Sequence = 0, Random = 1, Boolean = 2 };
};

struct NGIntDataParam : DataParam {
    int value = 0;
};

struct NGIntAllDataParam : DataParam {
    int value = 0;
};

struct NGNode;
using NGNodePtr = std::shared_ptr<NGNode>;

struct NGNode {
    virtual ~NGNode() = default;
    std::shared_ptr<NGIntDataParam> repeatTimes;
    int nodeType = NGNodeType::Root;
    std::vector<NGNodePtr> nodes;
};

struct NGRoot : NGNode {};

struct NGStageNode : NGNode {
    int selecterType = SelecterType::Sequence;
    std::shared_ptr<RandomSelecterParam> randomSelecterParam;
    std::shared_ptr<SequenceSelecterParam> sequenceSelecterParam;
    // Shared with the selector.
    SharedList<std::string> stages = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<Selector<std::string>> selector;
};

struct NGSelectNode : NGNode {
    std::shared_ptr<NGIntAllDataParam> value;
};

struct NGRandomSelecter : NGNode {
    std::shared_ptr<RandomSelecterParam> randomSelecterParam;
};

// No document builds one; kept so that every node kind has its class.
struct NGBooleanSelecter : NGNode {};

}  // namespace Fishing::FishAnim
