/*
 * Builds trace lines and sends them to the error log. Awake picks the object's own transform as
 * the one to watch; the frame and late updates then compare its local position with the last one
 * logged.
 */
#include "diagnostics/tools/MonoLog.h"

#include <fmt/format.h>

#include "client/core/helpers/GameObjectExtention.h"
#include "client/core/log/DIDid.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace ROZazuvi {

ENGINE_REGISTER_COMPONENT(MonoLog);

std::string MonoLog::FormatVector(const engine::Vector3& v) {
    return fmt::format("({:.2f}, {:.2f}, {:.2f})", v.x, v.y, v.z);
}

std::string MonoLog::TraceLine(const engine::Behaviour& self, const engine::Transform* target,
                               const std::string& methodName) {
    std::string line = self.name() + " --> " + methodName + " , ID : " + std::to_string(self.GetInstanceID());
    line += "\nlocalPosition : ";
    // A null target prints as (0.00, 0.00, 0.00), the same text as a target at the origin.
    line += FormatVector(target ? target->localPosition() : engine::Vector3{0, 0, 0});
    line += "\n";
    line += GameObjectExtention::GetHierarchy(self.gameObject(), false, "\\");
    return line;
}

void MonoLog::ShowDebug(const std::string& methodName) {
    DIDid::Error(TraceLine(*this, target, methodName), false, false);
}

void MonoLog::awake() {
    target = transform();
    ShowDebug("Awake");
}

void MonoLog::TracePosition(const char* step) {
    if (!showPositionLog || !target) return;
    const engine::Vector3 now = target->localPosition();
    // mLocalPos starts at zero, so the first check reports an object that already stands off the
    // origin.
    const engine::Vector3 d{now.x - mLocalPos.x, now.y - mLocalPos.y, now.z - mLocalPos.z};
    // The square of 0.00001 in single precision.
    if (d.x * d.x + d.y * d.y + d.z * d.z < 9.9999994e-11f) return;
    DIDid::Error(target->name() + " localPosition Changed -----------------------------" + step +
                     "-------------------------------" + FormatVector(mLocalPos) + "-->" + FormatVector(now),
                 false, false);
    // Stored after a logged change alone, so drift below the threshold adds up until it is
    // reported.
    mLocalPos = now;
}

}  // namespace ROZazuvi
