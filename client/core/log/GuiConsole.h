#pragma once
// The on-screen console holder: switches only; this build has no console.
#include "client/core/helpers/Singleton.h"

namespace ROZazuvi {

class GuiConsole : public MonoSingleton<GuiConsole> {
public:
    bool Enable = true;
    bool Enable_LOG = false;
    bool Enable_ERROR = true;
    bool IsVisible = false;

    void ClearLog() {}

    ENGINE_CLONEABLE(GuiConsole)
};

}  // namespace ROZazuvi
