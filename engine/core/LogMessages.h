#pragma once
// The engine's log-message event: every line written through Debug, with its severity and the stack
// text (empty here), handed to each subscriber after the sink. Subscribers run on the writing
// thread; adding and removing are thread-safe, and a subscriber removed returns no more lines.
#include <functional>
#include <string_view>

#include "engine/core/Log.h"

namespace engine {

class LogMessages {
public:
    using Handler = std::function<void(std::string_view line, std::string_view stackTrace, LogSeverity)>;
    // The subscription's id (0 for an empty handler).
    static int Add(Handler handler);
    static bool Remove(int id);
    static std::size_t count();
    // Called by Debug::write.
    static void raise(LogSeverity severity, std::string_view line);
};

}  // namespace engine
