/*
 * Keeps type-erased handlers in one list per event key, while the header's templates turn typed
 * callbacks into records and back. The first handler on a key sets its signature, and add, delete
 * and send each compare theirs with it, which keeps the any_cast in SendEvent valid. On a
 * mismatch, add and delete throw, whereas a send reaches nobody.
 */
#include "client/core/app/EventManager.h"

#include <fmt/format.h>
#include <algorithm>

#include "engine/core/Object.h"

namespace ROZazuvi {

const char* ToString(RIDizadAdiv type) {
    switch (type) {
        case RIDizadAdiv::INIT_RESOURCE:
            return "INIT_RESOURCE";
        case RIDizadAdiv::LOADING_UPDATE_PROCESS:
            return "LOADING_UPDATE_PROCESS";
        case RIDizadAdiv::LOADING_UPDATE_PROMPT:
            return "LOADING_UPDATE_PROMPT";
        case RIDizadAdiv::LOADING_PROGRASS_RESET:
            return "LOADING_PROGRASS_RESET";
        case RIDizadAdiv::LOADING_PAUSE:
            return "LOADING_PAUSE";
        case RIDizadAdiv::BUTTON_PRESS:
            return "BUTTON_PRESS";
        case RIDizadAdiv::BUTTON_CLICK:
            return "BUTTON_CLICK";
        case RIDizadAdiv::BUTTON_DROP:
            return "BUTTON_DROP";
        case RIDizadAdiv::TOUCH_BEGAN:
            return "TOUCH_BEGAN";
        case RIDizadAdiv::TOUCH_MOVE:
            return "TOUCH_MOVE";
        case RIDizadAdiv::TOUCH_END:
            return "TOUCH_END";
        case RIDizadAdiv::TOUCH_STATIONARY:
            return "TOUCH_STATIONARY";
    }
    // Reached by a number cast to the enum that matches no enumerator.
    return "";
}

// These names serve error texts only, as matching goes by type_index. An int and a string argument
// give "System.Action`2[System.Int32,System.String]".
std::string EventManager::clrName(const std::type_info& t) {
    if (t == typeid(bool)) return "System.Boolean";
    if (t == typeid(float)) return "System.Single";
    if (t == typeid(double)) return "System.Double";
    if (t == typeid(int)) return "System.Int32";
    if (t == typeid(long long)) return "System.Int64";
    if (t == typeid(std::string)) return "System.String";
    return engine::fullTypeName(t);
}

void EventManager::addRecord(RIDizadAdiv type, const Signature& sig, Record r) {
    auto it = mEventDic.find(type);
    if (it == mEventDic.end()) it = mEventDic.emplace(type, Entry{sig, {}}).first;
    Entry& e = it->second;
    if (!e.handlers.empty() && e.sig.index != sig.index)
        throw EventTypeError(
            fmt::format("Try to add not correct event {0}. Current type is {1}, adding type is {2}.",
                        static_cast<int32_t>(type), e.sig.shortName, sig.shortName));
    if (e.handlers.empty()) e.sig = sig;
    // Duplicates are kept: a handler added twice runs twice per send and needs two deletes.
    e.handlers.push_back(std::move(r));
}

void EventManager::deleteRecord(RIDizadAdiv type, const Signature& sig, const void* target,
                                const std::string& method) {
    auto it = mEventDic.find(type);
    if (it == mEventDic.end()) return;
    Entry& e = it->second;
    if (!e.handlers.empty() && e.sig.index != sig.index)
        throw EventTypeError(fmt::format("delete event failed: {0}\" , type {1}, {2}.", ToString(type),
                                         e.sig.fullName, sig.fullName));
    auto rit = std::find_if(e.handlers.rbegin(), e.handlers.rend(),
                            [&](const Record& r) { return r.target == target && r.method == method; });
    // Of equal handlers the newest goes. A reverse iterator's base() lies one element further on,
    // hence the next(): in A, B, A it erases index 2.
    if (rit != e.handlers.rend()) e.handlers.erase(std::next(rit).base());
    // Dropping the emptied entry makes HasEvent false and frees the key for another signature.
    if (e.handlers.empty()) mEventDic.erase(it);
}

std::vector<EventManager::Record> EventManager::snapshot(RIDizadAdiv type, const Signature& sig) const {
    auto it = mEventDic.find(type);
    if (it == mEventDic.end() || it->second.handlers.empty() || it->second.sig.index != sig.index) return {};
    // Being a copy, the list lets handlers add or delete during a send.
    return it->second.handlers;
}

}  // namespace ROZazuvi
