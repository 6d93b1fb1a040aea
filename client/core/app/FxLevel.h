#pragma once
// The device effect level shared by every effect. The effect-level component of the fishing scene
// reads it; the client core's quality setting writes it.
#include <cstdint>

namespace ROZazuvi {

enum class EFxLevel : int32_t { VeryLow = -1, Low = 0, Medium = 1, High = 2, Invalid = 99 };

class FxLevel {
public:
    // Main thread only.
    static inline EFxLevel FxDeviceLevel = EFxLevel::High;
};

}  // namespace ROZazuvi
