/*
 * Queues each load or instantiate request as a closure and runs none of them until Complete is
 * called, so a test decides when answers arrive. The document table and the no-instance switch are
 * read at that moment, not when the request is made. Requested names are recorded at once.
 */
#pragma once
// A resource loader for the fish-animation tests: answers requests when told to.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/resources/IResLoader.h"
#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"

namespace fishanim_test {

// Answers requests when told to; documents from a table, instances made fresh.
class FakeLoader : public ROZazuvi::IResLoader {
public:
    bool IsEncrypt(const std::string&) override { return false; }
    std::string GetResPath(const std::string&) override { return {}; }
    void LoadResource(const std::string& name, ObjectCallback cb, bool, bool) override {
        pending.push_back([this, name, cb] {
            auto it = documents.find(name);
            if (it == documents.end()) return cb(nullptr);
            // The asset lives on the stack, so the pointer is good only during the callback.
            engine::TextAsset asset(name, std::vector<std::uint8_t>(it->second.begin(), it->second.end()));
            cb(&asset);
        });
    }
    void InstantiateRes(const std::string& name, InstanceCallback cb, bool, bool) override {
        requested.push_back(name);
        pending.push_back([this, name, cb] {
            if (noInstance) return cb(name, 0, nullptr);
            auto* obj = engine::GameObject::Create(name);
            made.emplace_back(obj);
            cb(name, obj->GetInstanceID(), obj);
        });
    }
    void ReleaseRes(const std::string&, bool) override {}
    void Dispose() override {}

    void Complete() {
        // Taking the queue out first lets a callback make new requests without disturbing the
        // loop; those wait for the next Complete.
        auto work = std::move(pending);
        pending.clear();
        for (auto& w : work) w();
    }

    std::map<std::string, std::string> documents;
    std::vector<std::function<void()>> pending;
    std::vector<std::string> requested;
    std::vector<engine::Ref<engine::GameObject>> made;
    bool noInstance = false;
};

}  // namespace fishanim_test
