#include "app/AppOptions.h"

#include <charconv>
#include <filesystem>

namespace fishclient {

namespace {
template <class T>
bool parseNumber(const std::string& text, T& out) {
    if constexpr (std::is_floating_point_v<T>) {
        try {
            size_t used = 0;
            out = static_cast<T>(std::stod(text, &used));
            return used == text.size();
        } catch (...) {
            return false;
        }
    } else {
        auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
        return ec == std::errc() && p == text.data() + text.size();
    }
}
}  // namespace

const char* usage() {
    return "usage: fishclient [--data DIR] [--content DIR] [--platform FILE] [--frames N] [--fixed-step "
           "SECONDS] [--capture N] [--capture-requested]";
}

std::optional<AppOptions> parseOptions(const std::vector<std::string>& args, std::string& error) {
    AppOptions o;
    o.data = (std::filesystem::current_path() / "fishclient-data").generic_string();
    o.content = (std::filesystem::current_path() / "content").generic_string();
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--data") {
            if (!value(o.data)) return std::nullopt;
        } else if (a == "--content") {
            if (!value(o.content)) return std::nullopt;
        } else if (a == "--platform") {
            if (!value(o.platform)) return std::nullopt;
        } else if (a == "--frames") {
            if (!value(v)) return std::nullopt;
            if (!parseNumber(v, o.frames) || o.frames < 0) {
                error = "--frames needs a whole number >= 0, not '" + v + "'";
                return std::nullopt;
            }
        } else if (a == "--fixed-step") {
            if (!value(v)) return std::nullopt;
            if (!parseNumber(v, o.fixedStep) || !(o.fixedStep > 0)) {
                error = "--fixed-step needs a number of seconds > 0, not '" + v + "'";
                return std::nullopt;
            }
        } else if (a == "--capture") {
            if (!value(v)) return std::nullopt;
            if (!parseNumber(v, o.capture) || o.capture < 1) {
                error = "--capture needs a whole number >= 1, not '" + v + "'";
                return std::nullopt;
            }
        } else if (a == "--capture-requested") {
            o.captureRequested = true;
        } else {
            error = "unknown option '" + a + "'";
            return std::nullopt;
        }
    }
    auto absolute = [](std::string& p) {
        p = std::filesystem::absolute(p).lexically_normal().generic_string();
    };
    absolute(o.data);
    absolute(o.content);
    if (!o.platform.empty()) absolute(o.platform);
    while (o.data.size() > 1 && o.data.back() == '/') o.data.pop_back();
    while (o.content.size() > 1 && o.content.back() == '/') o.content.pop_back();
    return o;
}

}  // namespace fishclient
