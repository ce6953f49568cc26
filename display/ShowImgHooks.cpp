// What lower folders ask of show-images: the kani objects' upkeep (client/hooks.h ShowImages),
// the player's pixel budget, and the local player's own show-images (player/hooks.h).
#include "display/ShowImgHooks.h"

#include "anim/TKaniObject.h"
#include "base/Seam.h"
#include "client/hooks.h"
#include "display/ShowImgSync.h"
#include "display/TParticleEmitter.h"
#include "display/TShowImg.h"
#include "player/hooks.h"

namespace {

// Gives null for a null value as well as for an object of another class, so the overrides below
// need just one test and then do nothing or answer false, 0 or a default size.
TShowImg* showImgOf(TKelnoVar* value) {
    return dynamic_cast<TShowImg*>(value);
}

// A show-image may stay to fade only for particles that end: a script asked for it, some live,
// and no template makes particles that live practically for ever.
bool particlesCanFade(const TParticleEmitter& emitter) {
    constexpr float kEndlessLifetime = 10000.0f;
    if (!emitter.continueAfterDestroy || emitter.particleCount <= 0) return false;
    // The negated comparison also turns down a lifetime that is not a number. A lifetime of 9999
    // passes and 10000 does not; one failing template is enough to refuse the whole emitter.
    for (int i = 0; i < emitter.templateCount(); ++i) {
        if (!(emitter.templateAt(i)->values.lifetime < kEndlessLifetime)) return false;
    }
    return true;
}

class DisplayShowImages final : public ShowImages {
public:
    void setShowImgVisible(TKelnoVar* showImg, bool visible) override {
        if (TShowImg* s = showImgOf(showImg)) s->setVisible(visible);
    }
    bool showImgParticlesRunning(TKelnoVar* showImg) override {
        TShowImg* s = showImgOf(showImg);
        return s && s->emitter && particlesCanFade(*s->emitter);
    }
    // Clears the owner so that the show-image can outlast the object it belonged to without
    // keeping a pointer to it.
    void startShowImgFade(TKelnoVar* showImg) override {
        TShowImg* s = showImgOf(showImg);
        if (!s) return;
        s->detached = true;
        s->owner = nullptr;
    }
    void moveShowImgWithOwner(TKelnoVar* showImg) override {
        if (TShowImg* s = showImgOf(showImg)) s->followOwner();
    }
    int showImgLiveParticles(TKelnoVar* showImg) override {
        TShowImg* s = showImgOf(showImg);
        return s && s->emitter ? s->emitter->particleCount : 0;
    }
    void playShowImage(TKelnoVar* showImage) override {
        if (TShowImg* s = showImgOf(showImage)) s->playAnimation();
    }
    // Fills look only when it returns true; on every false path the caller's values stay as they
    // were. The sprite index is used directly as the show-image index in the holder's list.
    bool spriteLook(TKelnoVar* scriptObject, int spriteIndex, SpriteLook& look) override {
        auto* holder = dynamic_cast<TKaniObject*>(scriptObject);
        if (!holder) return false;
        TShowImg* s = TShowImgList(holder->showImgs).find(spriteIndex);
        // Only an image show-image without an image of its own restyles the sprite.
        auto* picture = s ? s->valuesAs<TShowImg_Image>() : nullptr;
        if (!picture || !picture->imageName.isEmpty()) return false;
        look.rotation = picture->rotation;
        look.stretchx = picture->stretchx;
        look.stretchy = picture->stretchy;
        look.zoom = picture->zoom;
        look.red = picture->red;
        look.green = picture->green;
        look.blue = picture->blue;
        look.alpha = picture->alpha;
        look.mode = picture->mode;
        return true;
    }
    Point2I showImgPixelSize(TKelnoVar* showImg) override {
        TShowImg* s = showImgOf(showImg);
        return s ? s->getPixelSize() : Point2I{};
    }
};

class DisplayPlayerDisplay final : public PlayerDisplay {
public:
    // Creates the show-image and sets its index and owner, nothing more: unlike createShowImg in
    // the record parser, this method neither adds it to the owner's showImgs nor takes over the
    // owner's z.
    TLevelObject* newShowImg(TServerLevel* level, TKaniObject* owner, int32_t index) override {
        auto* showImg = new TShowImg(level);
        showImg->index = index;
        showImg->owner = owner;
        return showImg;
    }
    void setShowImgPartRect(TLevelObject* showImg, int32_t x, int32_t y, int32_t width,
                            int32_t height) override {
        if (auto* s = dynamic_cast<TShowImg*>(showImg)) s->setPartRect(x, y, width, height);
    }
    void removeShowImgParticles(TLevelObject* showImg) override {
        auto* s = dynamic_cast<TShowImg*>(showImg);
        if (s && s->emitter) s->emitter->removeParticles();
    }
    // The leading :: is needed: without it the name would find this member again and the call
    // would recurse without end.
    bool sendShowImgChanges(TPlayer& player) override { return ::sendShowImgChanges(player); }
};

}  // namespace

void installShowImgHooks() {
    // Static, because the seams are given bare pointers: the providers must outlive this function.
    // A second call installs the same two objects again.
    static DisplayShowImages showImages;
    static DisplayPlayerDisplay playerShowImages;
    Seam<ShowImages>::install(&showImages);
    Seam<PlayerDisplay>::install(&playerShowImages);
}
