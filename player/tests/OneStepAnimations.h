// Animations for tests that load none from files: each name asked for becomes, once, an
// animation of one empty step classified by its name, kept in the test's map.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "anim/StandardAnimations.h"
#include "anim/TKelnoAni.h"
#include "base/TString.h"

inline TKelnoAni* oneStepAnimation(std::map<std::string, std::unique_ptr<TKelnoAni>>& animations,
                                   TString& name) {
    const std::string key(name.text(), static_cast<size_t>(name.length()));
    auto found = animations.find(key);
    if (found == animations.end()) {
        auto ani = std::make_unique<TKelnoAni>(name);
        ani->insertStep(-1);
        ani->setStandardType(classifyStandardAniName(name));
        found = animations.emplace(key, std::move(ani)).first;
    }
    return found->second.get();
}
