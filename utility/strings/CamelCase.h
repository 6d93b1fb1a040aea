#pragma once
// The camel-case naming rule of the JSON writers: a name that starts with an upper-case ASCII letter
// has its leading run of capitals lowered, except that the last capital of a run of two or more stays
// upper case when a lower-case letter follows it ("Type" -> "type", "SessionToken" ->
// "sessionToken", "YAxisLabel" -> "yAxisLabel", "URL" -> "url"). Other names stay as they are.
#include <string>
#include <string_view>

namespace RAZoro::Orbit::Tools::Strings {

std::string ToCamelCase(std::string_view name);
// Whether ToCamelCase leaves the name as it is, without building the new name.
bool IsCamelCase(std::string_view name);

}  // namespace RAZoro::Orbit::Tools::Strings
