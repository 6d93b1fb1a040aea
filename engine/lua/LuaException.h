#pragma once
// A Lua error that came back into C++: the error message and the Lua call stack where it was raised.
#include <stdexcept>
#include <string>

namespace engine::lua {

class LuaException : public std::runtime_error {
public:
    LuaException(std::string message, std::string traceback);

    const std::string& message() const noexcept { return message_; }
    // "stack traceback:" and one line per Lua frame; empty when the error had no Lua stack.
    const std::string& traceback() const noexcept { return traceback_; }

private:
    std::string message_;
    std::string traceback_;
};

}  // namespace engine::lua
