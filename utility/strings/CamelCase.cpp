#include "utility/strings/CamelCase.h"

namespace RAZoro::Orbit::Tools::Strings {

namespace {
bool isUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
char lower(char c) {
    return isUpper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}
}  // namespace

std::string ToCamelCase(std::string_view name) {
    std::string out(name);
    if (out.empty() || !isUpper(out[0])) return out;
    for (std::size_t i = 0; i < out.size() && isUpper(out[i]); ++i) {
        // The capital that starts the next word keeps its case: "YAxis" -> "yAxis".
        const bool nextStartsWord =
            i > 0 && i + 1 < out.size() && !isUpper(out[i + 1]) && out[i + 1] >= 'a' && out[i + 1] <= 'z';
        if (nextStartsWord) break;
        out[i] = lower(out[i]);
    }
    return out;
}

bool IsCamelCase(std::string_view name) {
    // A leading capital is always lowered: alone, first of a run, or first of "Ab".
    return name.empty() || !isUpper(name[0]);
}

}  // namespace RAZoro::Orbit::Tools::Strings
