// Kani animations that the show-image tests' actors find by name, in place of the loader for a
// test's lifetime: "idle" (one step) and "walk" (two steps of one tick each, looping).
#pragma once

#include <map>
#include <memory>
#include <string>

#include "anim/TKaniObject.h"
#include "anim/TKelnoAni.h"
#include "base/TString.h"

namespace showimg_support {

class TestAnimations {
public:
    TestAnimations() : saved_(TKaniObject::animationLoader()) {
        TKaniObject::animationLoader() = [](TString& name, bool) -> TKelnoAni* {
            auto found = known().find(std::string(name.text(), size_t(name.length())));
            return found == known().end() ? nullptr : found->second.get();
        };
        auto idle = std::make_unique<TKelnoAni>(TString("idle"));
        idle->insertStep(-1);
        known()["idle"] = std::move(idle);
        auto walk = std::make_unique<TKelnoAni>(TString("walk"));
        walk->insertStep(-1)->delay = 1;
        walk->insertStep(-1)->delay = 1;
        walk->loop = true;
        known()["walk"] = std::move(walk);
    }
    ~TestAnimations() {
        TKaniObject::animationLoader() = saved_;
        known().clear();
    }
    TestAnimations(const TestAnimations&) = delete;
    TestAnimations& operator=(const TestAnimations&) = delete;

private:
    static std::map<std::string, std::unique_ptr<TKelnoAni>>& known() {
        static std::map<std::string, std::unique_ptr<TKelnoAni>> animations;
        return animations;
    }
    TKaniObject::AnimationLoader saved_;
};

}  // namespace showimg_support
