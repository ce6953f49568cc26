// Measurements the text list and the tree keep between row changes, with the font they were taken
// in: a profile object, its face, size and style. A measurement whose key no longer matches is
// taken again.
#pragma once

#include <cstdint>

#include "base/TString.h"
#include "gui/GuiControlProfile.h"

struct ProfileFontKey {
    bool matches(const GuiControlProfile* p) const {
        return profile == p && face == p->fontType && size == p->fontSize && style == p->fontStyle;
    }
    void set(GuiControlProfile* p) {
        profile = p;
        face = p->fontType;
        size = p->fontSize;
        style = p->fontStyle;
    }

    GuiControlProfile* profile = nullptr;
    TString face;
    int32_t size = 0;
    TString style;
};

// A profile's text height, looked up once per font: every row change lays a list out again.
class KeptTextHeight {
public:
    int32_t of(GuiControlProfile* profile) {
        if (!valid_ || !key_.matches(profile)) {
            height_ = profile->getTextHeight();
            // A font that is not ready yet measures 0: asked again next time.
            valid_ = height_ > 0;
            key_.set(profile);
        }
        return height_;
    }

private:
    bool valid_ = false;
    int32_t height_ = 0;
    ProfileFontKey key_;
};
