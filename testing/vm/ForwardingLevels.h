// ForwardingLevels: answers every VmLevels call as the provider behind the seam when it was made
// (the levels' own in a binary that installs them, else the defaults). A test's recorder derives
// from it to replace the answers it fakes and keep the others, where it cannot name the levels'
// provider itself.
#pragma once

#include "vm/hooks.h"

namespace testing_support {

class ForwardingLevels : public VmLevels {
public:
    TKelnoVar* levelOf(TKelnoVar* playerOrNpc) override { return previous_.levelOf(playerOrNpc); }
    int indexOfLevelName(const TString& levelName, const TStringList* levelNames) override {
        return previous_.indexOfLevelName(levelName, levelNames);
    }
    const TStringList* worldMapLevelNames() override { return previous_.worldMapLevelNames(); }
    int32_t worldMapWidth() override { return previous_.worldMapWidth(); }
    void redrawTilesUsingImage(const TString& lowerImageName) override {
        previous_.redrawTilesUsingImage(lowerImageName);
    }

private:
    VmLevels& previous_ = vmLevels();
};

}  // namespace testing_support
