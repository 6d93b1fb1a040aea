#pragma once
// Process-wide publish/subscribe bus for the loading-screen traffic of start-up. Each key holds
// handlers of one handler type; a send reaches only handlers whose argument types match exactly.
#include <any>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "client/core/helpers/Singleton.h"
#include "engine/core/Object.h"

namespace ROZazuvi {

enum class RIDizadAdiv : int32_t {
    INIT_RESOURCE = 0,
    LOADING_UPDATE_PROCESS = 1,
    LOADING_UPDATE_PROMPT = 2,
    LOADING_PROGRASS_RESET = 3,
    LOADING_PAUSE = 4,
    BUTTON_PRESS = 5,
    BUTTON_CLICK = 6,
    BUTTON_DROP = 7,
    TOUCH_BEGAN = 8,
    TOUCH_MOVE = 9,
    TOUCH_END = 10,
    TOUCH_STATIONARY = 11,
};
const char* ToString(RIDizadAdiv type);

// Equality and hash of enumeration keys by their numeric value.
template <class T>
struct EnumCompare {
    bool operator()(T a, T b) const { return GetHashCode(a) < GetHashCode(b); }
    static bool Equals(T a, T b) { return GetHashCode(a) == GetHashCode(b); }
    static int32_t GetHashCode(T v) { return static_cast<int32_t>(v); }
};

namespace detail {
// How a handler holds its target: an engine object through a weak handle (null once it is gone, so
// a send skips it even when the object died during that send), anything else as it is.
template <class Obj>
auto holdTarget(Obj* obj) {
    if constexpr (std::is_base_of_v<engine::Object, Obj>) {
        return engine::Ref<Obj>(obj);
    } else {
        struct Plain {
            Obj* obj;
            Obj* get() const { return obj; }
        };
        return Plain{obj};
    }
}
}  // namespace detail

// A handler: a callback identified by its target object and method, so that a handler made anew
// from the same object and method removes the one registered earlier. Handlers tied to an engine
// object are skipped once the object is gone.
template <class... Args>
struct EventHandler {
    const void* target = nullptr;
    std::string method;
    std::function<void(Args...)> fn;

    template <class Obj>
    static EventHandler Bind(Obj* obj, void (Obj::*m)(Args...)) {
        char bytes[sizeof(m)];
        std::memcpy(bytes, &m, sizeof(m));
        return {obj, std::string(bytes, sizeof(m)), [held = detail::holdTarget(obj), m](Args... a) {
                    if (Obj* o = held.get()) (o->*m)(a...);
                }};
    }
    // A free-standing callback named by the caller.
    static EventHandler Of(const void* target, std::string method, std::function<void(Args...)> fn) {
        return {target, std::move(method), std::move(fn)};
    }
    // The same, tied to an engine object.
    template <class Obj>
    requires std::is_base_of_v<engine::Object, Obj>
    static EventHandler Of(const Obj* target, std::string method, std::function<void(Args...)> fn) {
        return {target, std::move(method),
                [held = engine::Ref<const Obj>(target), fn = std::move(fn)](Args... a) {
                    if (held) fn(a...);
                }};
    }
};

class EventManager : public Singleton<EventManager> {
public:
    // Raised for a handler whose type does not match the handlers already on a key.
    struct EventTypeError : std::invalid_argument {
        using std::invalid_argument::invalid_argument;
    };

    template <class... Args>
    void AddEvent(RIDizadAdiv type, const EventHandler<Args...>& h) {
        addRecord(type, signature<Args...>(), record(h));
    }
    template <class... Args>
    void DeleteEvent(RIDizadAdiv type, const EventHandler<Args...>& h) {
        deleteRecord(type, signature<Args...>(), h.target, h.method);
    }
    // Runs, in order of registration, every handler of exactly these argument types (a text literal
    // counts as std::string); the handler list is the one at the start of the send.
    template <class... A>
    void SendEvent(RIDizadAdiv type, A&&... args) {
        using Fn = std::function<void(Normal<A>...)>;
        auto handlers = snapshot(type, signature<Normal<A>...>());
        for (auto& r : handlers) std::any_cast<const Fn&>(r.fn)(args...);
    }
    void ClearEvent() { mEventDic.clear(); }

    bool HasEvent(RIDizadAdiv type) const { return mEventDic.count(type) > 0; }

protected:
    void OnRelease() override {
        Singleton<EventManager>::OnRelease();
        mEventDic.clear();
    }

private:
    template <class T>
    using Normal = std::conditional_t<std::is_convertible_v<T, std::string> &&
                                          !std::is_same_v<std::decay_t<T>, std::string>,
                                      std::string, std::decay_t<T>>;

    struct Signature {
        std::type_index index;
        std::string shortName;
        std::string fullName;
    };
    struct Record {
        const void* target;
        std::string method;
        std::any fn;
    };
    struct Entry {
        Signature sig;
        std::vector<Record> handlers;
    };

    static std::string clrName(const std::type_info& t);
    template <class... Args>
    static const Signature& signature() {
        static const Signature sig = makeSignature<Args...>();
        return sig;
    }
    template <class... Args>
    static Signature makeSignature() {
        std::string shortName = sizeof...(Args) == 0 ? "Action" : "Action`" + std::to_string(sizeof...(Args));
        std::string full = "System." + shortName;
        if constexpr (sizeof...(Args) > 0) {
            std::vector<std::string> names{clrName(typeid(Args))...};
            full += "[";
            for (size_t i = 0; i < names.size(); ++i) full += (i ? "," : "") + names[i];
            full += "]";
        }
        return {std::type_index(typeid(void (*)(Args...))), shortName, full};
    }
    template <class... Args>
    static Record record(const EventHandler<Args...>& h) {
        return {h.target, h.method, std::any(std::function<void(Args...)>(h.fn))};
    }

    void addRecord(RIDizadAdiv type, const Signature& sig, Record r);
    void deleteRecord(RIDizadAdiv type, const Signature& sig, const void* target, const std::string& method);
    std::vector<Record> snapshot(RIDizadAdiv type, const Signature& sig) const;

    std::map<RIDizadAdiv, Entry, EnumCompare<RIDizadAdiv>> mEventDic;
};

}  // namespace ROZazuvi
