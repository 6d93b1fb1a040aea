/*
 * Keeps one shared user count and a list of live instances: the first user switches the instances
 * on, the last to leave switches them off, and a new instance starts from the current count.
 */
#include "render/cameras/GrabPassRendererFeature.h"

#include <algorithm>
#include <vector>

namespace {
struct Shared {
    int users = 0;
    std::vector<GrabPassRendererFeature*> instances;
};
Shared& shared() {
    static Shared s;
    return s;
}
void switchAll(bool on) {
    for (auto* f : shared().instances) f->SetActive(on);
}
}  // namespace

GrabPassRendererFeature::GrabPassRendererFeature() : active_(shared().users > 0) {
    shared().instances.push_back(this);
}

GrabPassRendererFeature::~GrabPassRendererFeature() {
    // Without this, `switchAll` would call through a dangling pointer.
    std::erase(shared().instances, this);
}

void GrabPassRendererFeature::UseGrabPass() {
    if (++shared().users == 1) switchAll(true);
}

void GrabPassRendererFeature::UseGrabPassEnd() {
    if (--shared().users == 0) switchAll(false);
}

int GrabPassRendererFeature::users() {
    return shared().users;
}
