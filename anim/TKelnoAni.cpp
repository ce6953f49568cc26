#include "anim/TKelnoAni.h"

#include <algorithm>
#include <cmath>

#include "anim/StandardAnimations.h"
#include "base/Log.h"
#include "base/MathUtil.h"
#include "script/TKelnoListArrayVar.h"

namespace {

// The union of boxes in 64 bits, so that boxes at the edges of the int32 range cannot wrap.
struct BoundsBuilder {
    bool any = false;
    int64_t left = 0, top = 0, right = 0, bottom = 0;
    // A cycle, an over-deep chain of attachments or too many boxes was cut.
    bool cut = false;
    // Attachments may fan out at every level of a chain; past this many boxes the rest is cut,
    // so that a hostile file cannot make the walk exponential.
    int64_t budget = 1 << 22;

    void add(int64_t x, int64_t y, int64_t w, int64_t h) {
        --budget;
        // A file may give a negative size (or a negative zoom makes one); scripts can only write
        // sizes of 0 and more, and a box with a negative size would give a negative union.
        w = std::max<int64_t>(w, 0);
        h = std::max<int64_t>(h, 0);
        if (!any) {
            left = x;
            top = y;
            right = x + w;
            bottom = y + h;
            any = true;
            return;
        }
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x + w);
        bottom = std::max(bottom, y + h);
    }

    // A sprite at (dx, dy) with its attachments; path holds the sprites above it in this chain.
    void addSprite(const TKelnoAniSprite* sprite, int64_t dx, int64_t dy, const TKelnoAniSprite** path,
                   int depth) {
        if (!sprite) {
            add(dx, dy, 32, 32);
            return;
        }
        int64_t x = dx, y = dy, w = sprite->width, h = sprite->height;
        if (sprite->zoom != 1.0f) {
            const double zoom = sprite->zoom;
            x = dx + saturateToInt32(double(sprite->width) * (zoom - 1.0) * -0.5);
            y = dy + saturateToInt32(double(sprite->height) * (zoom - 1.0) * -0.5);
            w = saturateToInt32(double(sprite->width) * zoom);
            h = saturateToInt32(double(sprite->height) * zoom);
        }
        add(x, y, w, h);
        if (sprite->attachmentCount() == 0) return;
        // Each sprite once per chain: a file may attach a sprite to itself or form a ring.
        if (depth >= TKelnoAni::maxAttachmentDepth) {
            cut = true;
            return;
        }
        path[depth] = sprite;
        for (int i = 0; i < sprite->attachmentCount(); ++i) {
            const TKelnoSpriteAttachment* attachment = sprite->attachmentAt(i);
            if (!attachment) continue;
            const TKelnoAniSprite* child = attachment->getSprite();
            // An attachment without sprite adds nothing: only placements stand for a default box.
            if (!child) continue;
            if (budget <= 0) {
                cut = true;
                return;
            }
            if (std::find(path, path + depth + 1, child) != path + depth + 1) {
                cut = true;
                continue;
            }
            addSprite(child, dx + attachment->dx, dy + attachment->dy, path, depth + 1);
        }
    }
};

}  // namespace

TKelnoAni::TKelnoAni(const TString& aniName) : TKelnoVar(aniName.trim().toLower()) {
    objectKind = objectNative;
    valueKind = valueObject;
    classTable = table();
    text = name;
    textValid = 1;
    if (variables) {
        ownVariables()->add(new TKelnoListArrayVar("sprites", &sprites));
        ownVariables()->add(new TKelnoListArrayVar("steps", &steps));
    }
    clear();
    standardType = classifyStandardAniName(name);
}

TKelnoAni::~TKelnoAni() {
    clear();
    // The objects that play it learn of its end once they exist in this folder; until then the
    // list only names them.
    users.clear();
}

TString TKelnoAni::getLogName() {
    return TString("Kani ") + name;
}

void TKelnoAni::clear() {
    kaniDiscardAll(sprites);
    kaniDiscardAll(steps);
    for (int i = 0; i < actors.count(); ++i) delete actorAt(i);
    actors.clear();
    spriteIndex.clear();
    spriteIndexValid = true;
    spriteIndexGeneration = TKelnoAniSprite::indexGeneration;
    loop = continuous = singledirection = movie = antialias = false;
    setbackto.clear();
    defaultHead.clear();
    defaultBody.clear();
    for (TString& param : defaultParams) param.clear();
    for (TString& attr : defaultAttrs) attr.clear();
    layerCode = 0;
}

void TKelnoAni::addUser(void* object) {
    if (object && users.indexOf(object) < 0) users.add(object);
}

void TKelnoAni::removeUser(void* object) {
    users.remove(object);
}

// --- sprites -----------------------------------------------------------------------------------

void TKelnoAni::rebuildSpriteIndex() const {
    spriteIndex.clear();
    for (int i = 0; i < sprites.count(); ++i) {
        if (const TKelnoAniSprite* sprite = spriteAt(i)) spriteIndex.emplace(sprite->spriteindex, i);
    }
    spriteIndexValid = true;
    spriteIndexGeneration = TKelnoAniSprite::indexGeneration;
}

TKelnoAniSprite* TKelnoAni::getSprite(int32_t index) const {
    if (!spriteIndexValid || spriteIndexGeneration != TKelnoAniSprite::indexGeneration) rebuildSpriteIndex();
    const auto found = spriteIndex.find(index);
    return found == spriteIndex.end() ? nullptr : spriteAt(found->second);
}

void TKelnoAni::appendSprite(TKelnoAniSprite* sprite) {
    if (!sprite) return;
    kaniAdopt(sprite);
    sprites.add(sprite);
    // Kept current while valid: a reader appending thousands of sprites never rebuilds.
    if (spriteIndexValid && spriteIndexGeneration == TKelnoAniSprite::indexGeneration)
        spriteIndex.emplace(sprite->spriteindex, sprites.count() - 1);
}

TKelnoAniSprite* TKelnoAni::addSprite(int32_t index) {
    if (TKelnoAniSprite* sprite = getSprite(index)) return sprite;
    auto* sprite = new TKelnoAniSprite(index);
    appendSprite(sprite);
    return sprite;
}

void TKelnoAni::deleteSprite(int32_t index) {
    TKelnoAniSprite* doomed = getSprite(index);
    if (!doomed) return;
    sprites.remove(doomed);
    spriteIndexValid = false;

    for (int s = 0; s < sprites.count(); ++s) {
        TKelnoAniSprite* sprite = spriteAt(s);
        if (!sprite) continue;
        for (int a = sprite->attachmentCount() - 1; a >= 0; --a) {
            TKelnoSpriteAttachment* attachment = sprite->attachmentAt(a);
            if (attachment && attachment->getSprite() == doomed) sprite->deleteAttachment(a);
        }
    }

    // A placement of the doomed sprite goes with it; in a movie its placements keep their place
    // and read no sprite, as a record's handle to a dead sprite reads.
    for (int s = 0; s < steps.count(); ++s) {
        if (TKelnoAniStep* step = stepAt(s)) step->forgetSprite(doomed, !movie);
    }
    if (movie) {
        const TString indexText(index);
        for (int a = actors.count() - 1; a >= 0; --a) {
            TKelnoAniActor* actor = actorAt(a);
            if (!actor || actor->kind != 1) continue;
            // The actor objects playing it let go of the sprite by their weak handle.
            for (int f = actor->frameCount() - 1; f >= 0; --f) {
                TKelnoAniActorFrame* frame = actor->frameAt(f);
                TString value;
                if (!frame || !frame->getParam("sprite #", value)) continue;
                if (value.toLower() != indexText) continue;
                frame->removeParam("sprite #");
                if (frame->params.isEmpty() || f == 0) {
                    actor->frames.removeAt(f);
                    delete frame;
                }
            }
            bool used = false;
            for (int f = 0; f < actor->frameCount() && !used; ++f) {
                TKelnoAniActorFrame* frame = actor->frameAt(f);
                used = frame && frame->frame <= frameCount && frame->hasParam("sprite #");
            }
            if (!used) {
                actors.removeAt(a);
                delete actor;
            }
        }
    }
    kaniDiscard(doomed);
}

// --- steps -------------------------------------------------------------------------------------

TKelnoAniStep* TKelnoAni::insertStep(int index) {
    auto* step = new TKelnoAniStep;
    step->addEmptyDirections(singledirection ? 1 : 4);
    kaniAdopt(step);
    steps.insert(index >= 0 && index <= steps.count() ? index : steps.count(), step);
    return step;
}

void TKelnoAni::appendStep(TKelnoAniStep* step) {
    if (!step) return;
    kaniAdopt(step);
    steps.add(step);
}

void TKelnoAni::deleteStep(int index) {
    if (index < 0 || index >= steps.count() || steps.count() <= 1) return;
    auto* step = static_cast<TKelnoVar*>(steps.get(index));
    steps.removeAt(index);
    kaniDiscard(step);
}

void TKelnoAni::setSingleDirection(bool value) {
    if (value == singledirection) return;
    // The new order is built apart and then takes the place of the old list, which scripts see
    // through "steps" (the same list object, so the variable needs no re-pointing).
    TList regrouped;
    if (value) {
        for (int s = 0; s < steps.count(); ++s) {
            TKelnoAniStep* step = stepAt(s);
            if (!step) continue;
            while (step->directionCount() > 1) {
                auto* split = new TKelnoAniStep;
                split->appendDirection(step->takeFirstDirection());
                kaniAdopt(split);
                regrouped.add(split);
            }
            regrouped.add(step);
        }
        steps.clear();
    } else {
        int next = 0;
        while (steps.count() - next >= 4) {
            TKelnoAniStep* first = stepAt(next);
            for (int k = 1; k < 4; ++k) {
                TKelnoAniStep* absorbed = stepAt(next + k);
                if (TKelnoAniDirection* entry = absorbed->takeFirstDirection()) first->appendDirection(entry);
                first->delay = kaniAddTicks(first->delay, kaniAddTicks(absorbed->delay, -1));
                kaniDiscard(absorbed);
            }
            regrouped.add(first);
            next += 4;
        }
        for (int s = next; s < steps.count(); ++s) kaniDiscard(stepAt(s));
        steps.clear();
    }
    steps.assign(&regrouped);
    regrouped.clear();
    singledirection = value;
}

// --- bounds ------------------------------------------------------------------------------------

void TKelnoAni::computeBounds() {
    if (movie) {
        bounds = {0, 0, 48, 48};
        return;
    }
    BoundsBuilder builder;
    const TKelnoAniSprite* path[maxAttachmentDepth + 1];
    for (int s = 0; s < steps.count(); ++s) {
        const TKelnoAniStep* step = stepAt(s);
        if (!step) continue;
        for (int d = 0; d < step->directionCount(); ++d) {
            for (int p = step->placementCount(d) - 1; p >= 0; --p) {
                const KaniPlacement placement = step->placementAt(d, p);
                builder.addSprite(placement.sprite, placement.dx, placement.dy, path, 0);
            }
        }
    }
    if (builder.cut)
        logError(getLogName() +
                     ": sprite attachments form a cycle, nest too deep or fan out too far; bounds cut there",
                 "anim");
    if (!builder.any) {
        bounds = {0, 0, 48, 48};
        return;
    }
    bounds.x = saturateInt64ToInt32(builder.left);
    bounds.y = saturateInt64ToInt32(builder.top);
    bounds.width = saturateInt64ToInt32(builder.right - builder.left);
    bounds.height = saturateInt64ToInt32(builder.bottom - builder.top);
}
