#pragma once
// The library's error kinds. Each is catchable as the matching standard exception and as
// Tools::Error (the kind's name, for logs and error texts, is kind_name()):
//
//   kind                         standard base          extra data
//   Exception                    std::runtime_error     -
//   ArgumentException            std::invalid_argument  ParamName()
//   ArgumentNullException        ArgumentException      ParamName()
//   ArgumentOutOfRangeException  std::out_of_range      ParamName(), ActualValue() as text
//   InvalidOperationException    std::logic_error       -
//   ObjectDisposedException      InvalidOperation...    ObjectName()
//   NotSupportedException        std::logic_error       -
//   FormatException              std::invalid_argument  -
//   OverflowException            std::overflow_error    -
//   InvalidCastException         std::logic_error       -
//   OperationCanceledException   std::runtime_error     -
//   AggregateException           std::runtime_error     InnerExceptions()
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace RAZoro::Orbit::Tools {

// What every kind shares; the message is what().
class Error {
public:
    virtual ~Error() = default;
    virtual std::string_view kind_name() const noexcept = 0;
    virtual const char* message() const noexcept = 0;
};

namespace detail {
template <class Std>
class ErrorOf : public Std, public Error {
public:
    explicit ErrorOf(const std::string& message) : Std(message) {}
    const char* message() const noexcept override { return this->what(); }
};
}  // namespace detail

#define ORBIT_ERROR_KIND(Name)                             \
    std::string_view kind_name() const noexcept override { \
        return #Name;                                      \
    }

class Exception : public detail::ErrorOf<std::runtime_error> {
public:
    explicit Exception(const std::string& message) : ErrorOf(message) {}
    ORBIT_ERROR_KIND(Exception)
};

class ArgumentException : public detail::ErrorOf<std::invalid_argument> {
public:
    explicit ArgumentException(const std::string& message, std::string paramName = {})
        : ErrorOf(paramName.empty() ? message : message + " (Parameter '" + paramName + "')"),
          param_(std::move(paramName)) {}
    const std::string& ParamName() const noexcept { return param_; }
    ORBIT_ERROR_KIND(ArgumentException)

private:
    std::string param_;
};

class ArgumentNullException : public ArgumentException {
public:
    explicit ArgumentNullException(std::string paramName)
        : ArgumentException("Value cannot be null.", std::move(paramName)) {}
    ArgumentNullException(std::string paramName, const std::string& message)
        : ArgumentException(message, std::move(paramName)) {}
    ORBIT_ERROR_KIND(ArgumentNullException)
};

class ArgumentOutOfRangeException : public detail::ErrorOf<std::out_of_range> {
public:
    ArgumentOutOfRangeException(
        std::string paramName, std::string actualValue,
        const std::string& message = "Specified argument was out of the range of valid values.")
        : ErrorOf(message + " (Parameter '" + paramName + "')" +
                  (actualValue.empty() ? std::string() : "\nActual value was " + actualValue + ".")),
          param_(std::move(paramName)),
          value_(std::move(actualValue)) {}
    const std::string& ParamName() const noexcept { return param_; }
    const std::string& ActualValue() const noexcept { return value_; }
    ORBIT_ERROR_KIND(ArgumentOutOfRangeException)

private:
    std::string param_;
    std::string value_;
};

class InvalidOperationException : public detail::ErrorOf<std::logic_error> {
public:
    explicit InvalidOperationException(
        const std::string& message = "Operation is not valid due to the current state of the object.")
        : ErrorOf(message) {}
    ORBIT_ERROR_KIND(InvalidOperationException)
};

class ObjectDisposedException : public InvalidOperationException {
public:
    explicit ObjectDisposedException(std::string objectName)
        : InvalidOperationException("Cannot access a disposed object. Object name: '" + objectName + "'."),
          name_(std::move(objectName)) {}
    const std::string& ObjectName() const noexcept { return name_; }
    ORBIT_ERROR_KIND(ObjectDisposedException)

private:
    std::string name_;
};

class NotSupportedException : public detail::ErrorOf<std::logic_error> {
public:
    explicit NotSupportedException(const std::string& message = "Specified method is not supported.")
        : ErrorOf(message) {}
    ORBIT_ERROR_KIND(NotSupportedException)
};

// Malformed text: a number, date, GUID or composite format that does not parse.
class FormatException : public detail::ErrorOf<std::invalid_argument> {
public:
    explicit FormatException(const std::string& message) : ErrorOf(message) {}
    ORBIT_ERROR_KIND(FormatException)
};

// A conversion or arithmetic result that the target type cannot hold.
class OverflowException : public detail::ErrorOf<std::overflow_error> {
public:
    explicit OverflowException(const std::string& message = "Arithmetic operation resulted in an overflow.")
        : ErrorOf(message) {}
    ORBIT_ERROR_KIND(OverflowException)
};

// A conversion between two types that has no meaning (a date to a number, say).
class InvalidCastException : public detail::ErrorOf<std::logic_error> {
public:
    explicit InvalidCastException(const std::string& message = "Specified cast is not valid.")
        : ErrorOf(message) {}
    ORBIT_ERROR_KIND(InvalidCastException)
};

class OperationCanceledException : public detail::ErrorOf<std::runtime_error> {
public:
    OperationCanceledException() : ErrorOf("The operation was canceled.") {}
    explicit OperationCanceledException(const std::string& message) : ErrorOf(message) {}
    ORBIT_ERROR_KIND(OperationCanceledException)
};

// Several failures at once, in the order they happened; what() lists their messages.
class AggregateException : public detail::ErrorOf<std::runtime_error> {
public:
    explicit AggregateException(std::vector<std::exception_ptr> inner,
                                const std::string& message = "One or more errors occurred.")
        : ErrorOf(describe(message, inner)), inner_(std::move(inner)) {}
    const std::vector<std::exception_ptr>& InnerExceptions() const noexcept { return inner_; }
    ORBIT_ERROR_KIND(AggregateException)

private:
    static std::string describe(const std::string& message, const std::vector<std::exception_ptr>& inner) {
        std::string out = message;
        for (const auto& e : inner) {
            try {
                if (e) std::rethrow_exception(e);
            } catch (const std::exception& x) {
                out += std::string(" (") + x.what() + ")";
            } catch (...) {
                out += " (unknown error)";
            }
        }
        return out;
    }
    std::vector<std::exception_ptr> inner_;
};

#undef ORBIT_ERROR_KIND

// The kind's name of any failure: kind_name() for the library's kinds, "Exception" otherwise.
inline std::string_view KindName(const std::exception& e) noexcept {
    if (auto* k = dynamic_cast<const Error*>(&e)) return k->kind_name();
    return "Exception";
}

}  // namespace RAZoro::Orbit::Tools
