#pragma once
// A debugging behaviour that traces, in the error log, the life cycle of its object and, when its
// switches are set, every change of its local position (in the frame update and the late update) and
// of its parent and children.
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"

namespace engine {
class Transform;
}

namespace ROZazuvi {

class MonoLog : public engine::Behaviour {
public:
    // One trace line: name, method, instance id, local position and hierarchy path.
    void ShowDebug(const std::string& methodName);
    // The line ShowDebug writes, for any behaviour.
    static std::string TraceLine(const engine::Behaviour& self, const engine::Transform* target,
                                 const std::string& methodName);
    // "(x.xx, y.yy, z.zz)" with invariant formatting.
    static std::string FormatVector(const engine::Vector3& v);

    engine::Transform* target = nullptr;
    bool showPositionLog = false;
    bool showChildParentChangeLog = false;

protected:
    void awake() override;
    void start() override { ShowDebug("Start"); }
    void onEnable() override { ShowDebug("OnEnable"); }
    void onDisable() override { ShowDebug("OnDisable"); }
    void onDestroy() override { ShowDebug("OnDestroy"); }
    void update() override { TracePosition("Update"); }
    void lateUpdate() override { TracePosition("LateUpdate"); }
    void onBeforeTransformParentChanged() override { TraceHierarchy("OnBeforeTransformParentChanged"); }
    void onTransformParentChanged() override { TraceHierarchy("OnTransformParentChanged"); }
    void onTransformChildrenChanged() override { TraceHierarchy("OnTransformChildrenChanged"); }

private:
    void TracePosition(const char* step);
    void TraceHierarchy(const char* methodName) {
        if (showChildParentChangeLog) ShowDebug(methodName);
    }
    engine::Vector3 mLocalPos{0, 0, 0};
};

}  // namespace ROZazuvi
