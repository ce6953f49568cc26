// Movie actors: an actor object takes the movie frame its owner's frame clock hands it and sets
// its offset, layer, visibility, look, animation, texts and styles from its actor's key frames.
// The value of a key at a frame is its value in the last key frame at or before that frame, so a
// key keeps its value until a later key frame changes it. Offsets and text zoom glide between
// key frames; everything else jumps.
//
// Key frames come from downloaded files: numbers are read leniently, offsets are interpolated in
// wide arithmetic and saturate, and out-of-range layers and indexes are ignored.
#include <cmath>
#include <cstdint>

#include "anim/ColorNames.h"
#include "anim/KaniRecords.h"
#include "anim/TKaniObject.h"
#include "anim/TKelnoAni.h"
#include "base/FileIndex.h"
#include "base/MathUtil.h"
#include "client/hooks.h"

namespace {

enum ActorKind : int32_t { kindChar = 0, kindSprite = 1, kindSound = 2, kindText = 3 };

// Keys made once: the lookups run for every actor on every tick.
struct ActorKeys {
    TString dx{"dx"}, dy{"dy"}, layer{"layer"}, visible{"visible"}, playerlook{"playerlook"};
    TString dir{"dir"}, ani{"ani"}, chat{"chat"}, head{"head"}, body{"body"}, sword{"sword"};
    TString shield{"shield"}, sprite{"sprite #"}, file{"file"}, text{"text"}, font{"font"};
    TString color{"color"}, zoom{"zoom"};
    TString styles[8] = {"bold",      "italic",    "centered", "rightaligned",
                         "underline", "strikeout", "wordwrap", "shaded"};
    TString attrs[TKaniObject::kAttributeCount + 1];
    TString colors[5];
    static constexpr int kCachedParams = 32;
    TString params[kCachedParams + 1];

    ActorKeys() {
        for (int n = 1; n <= TKaniObject::kAttributeCount; ++n) {
            attrs[n] = "attr";
            attrs[n] += n;
        }
        for (int n = 0; n < 5; ++n) {
            colors[n] = "color";
            colors[n] += n;
        }
        for (int n = 1; n <= kCachedParams; ++n) params[n] = paramKey(n);
    }
    static TString paramKey(int n) {
        TString key("param");
        key += n;
        return key;
    }
};

const ActorKeys& keys() {
    static const ActorKeys& table = *new ActorKeys;
    return table;
}

// The value of a key at a frame: from the last key frame at or before it. False when none.
bool keyValue(const TKelnoAniActor& actor, int32_t frame, const TString& key, TString& value,
              TKelnoAniActorFrame** previousOut = nullptr, TKelnoAniActorFrame** nextOut = nullptr) {
    TKelnoAniActorFrame* previous = nullptr;
    TKelnoAniActorFrame* next = nullptr;
    actor.findKeyFrames(frame, key, previous, next);
    if (previousOut) *previousOut = previous;
    if (nextOut) *nextOut = next;
    return previous && previous->getParam(key, value);
}

// The integer reading of a key frame's key: -1 when the frame does not carry it.
int32_t frameInt(const TKelnoAniActorFrame& frame, const TString& key) {
    TString value;
    frame.getParam(key, value);
    return value.toInt();
}

// from + floor((to - from) * (f - p) / (q - p) + 0.0001), with f between p and q. The product is
// taken in 128 bits so that offsets near the int32 limits neither wrap nor lose the results that
// fit; the sum saturates.
int32_t interpolateOffset(int32_t from, int32_t to, int32_t f, int32_t p, int32_t q) {
    __int128 product = static_cast<__int128>(int64_t{to} - from) * (int64_t{f} - p);
    double step = std::floor(static_cast<double>(product) / static_cast<double>(int64_t{q} - p) + 0.0001);
    // |step| stays below 2^33 since f lies between p and q.
    return saturateInt64ToInt32(int64_t{from} + static_cast<int64_t>(step));
}

}  // namespace

void TKaniObject::applyActorFrame(int frame) {
    const int32_t lastFrame = actorFrame;
    // A CHAR actor plays its own animation one tick per movie frame.
    playAnimation();

    TKelnoAniActor* record = actorRecord;
    if (!record) return;
    actorFrame = frame;

    const ActorKeys& k = keys();
    TString value;
    TKelnoAniActorFrame* previous = nullptr;
    TKelnoAniActorFrame* next = nullptr;

    // Offset, gliding towards the next key frame.
    record->findKeyFrames(frame, k.dx, previous, next);
    if (previous) {
        int32_t x0 = frameInt(*previous, k.dx);
        int32_t y0 = frameInt(*previous, k.dy);
        actorOffsetX = x0;
        actorOffsetY = y0;
        if (next && next->frame != previous->frame) {
            int32_t x1 = frameInt(*next, k.dx);
            int32_t y1 = frameInt(*next, k.dy);
            if (x1 != x0 || y1 != y0) {
                actorOffsetX = interpolateOffset(x0, x1, frame, previous->frame, next->frame);
                actorOffsetY = interpolateOffset(y0, y1, frame, previous->frame, next->frame);
            }
        }
    }

    if (keyValue(*record, frame, k.layer, value)) {
        int32_t l = value.toInt();
        if (l >= 0 && l <= 3) layer = saturateInt64ToInt32(int64_t{l} - 1 + (owner ? owner->layer : 0));
    }

    if (record->kind == kindSound) {
        // The file is read before the trigger, so that a first key frame carrying both plays its
        // file on the first pass (a movie that does not loop has no other).
        if (keyValue(*record, frame, k.file, value)) actorSoundFile = value.trim();
        actorVisible = record->frameCount() > 0 && record->frameAt(0) && frame == record->frameAt(0)->frame;
        if (actorVisible && lastFrame != frame && !actorSoundFile.isEmpty()) {
            TString full = getFullFilePath(actorSoundFile, true);
            platformShell().playSoundAtPosition(full, getlocalx() + mapX * TLevelObject::kLevelSize,
                                                getlocaly() + mapY * TLevelObject::kLevelSize);
        }
        return;
    }

    actorVisible = keyValue(*record, frame, k.visible, value) && value.toBool();

    if (record->kind == kindChar) {
        if (keyValue(*record, frame, k.playerlook, value)) embedded = value.toBool();
        if (keyValue(*record, frame, k.dir, value)) setdir(value.toInt());
        // The animation is selected on its key frame only, not again on every later frame.
        if (keyValue(*record, frame, k.ani, value, &previous) && previous->frame == frame) setAni(value);
        nickname =
            keyValue(*record, frame, k.chat, value) ? clientActors().expandMessageCodes(value) : TString();
        if (embedded) return;

        if (keyValue(*record, frame, k.head, value)) headimg = value;
        if (keyValue(*record, frame, k.body, value) && value != bodyimg) setBodyImage(value, true);
        if (keyValue(*record, frame, k.sword, value)) sword = value;
        if (keyValue(*record, frame, k.shield, value)) shield = value;
        for (int n = 1; n <= kAttributeCount; ++n)
            if (keyValue(*record, frame, k.attrs[n], value)) setParamOrAttr(false, false, n, value);
        for (int n = 1; n <= params.count(); ++n) {
            const TString& key = n <= ActorKeys::kCachedParams ? k.params[n] : ActorKeys::paramKey(n);
            if (keyValue(*record, frame, key, value)) setParamOrAttr(true, false, n, value);
        }
        int colorElements = colors ? colors->getArraySize() : 0;
        for (int n = 0; n < 5 && n < colorElements; ++n) {
            if (keyValue(*record, frame, k.colors[n], value)) {
                // A text that is no colour name gives colour 0.
                int index = getColorIndex(value);
                setColorValue(n, index < 0 ? 0 : index);
            }
        }
        return;
    }

    if (record->kind == kindSprite) {
        if (!keyValue(*record, frame, k.sprite, value)) return;
        actorSpriteParam = -1;
        actorSpriteAttr = -1;
        actorSprite = nullptr;
        TString v = value.trim();
        if (v.startsWith("PARAM")) {
            actorSpriteParam = v.subString(5).toInt();
        } else if (v.startsWith("ATTR")) {
            actorSpriteAttr = v.subString(4).toInt();
        } else if (owner) {
            if (TKelnoAni* ownerAni = owner->getAni()) actorSprite = ownerAni->getSprite(v.toInt());
        }
        return;
    }

    if (record->kind == kindText) {
        if (keyValue(*record, frame, k.text, value)) actorText = value.trim();
        if (keyValue(*record, frame, k.font, value)) actorFont = value.trim();
        if (keyValue(*record, frame, k.color, value)) {
            // RRGGBB in the file; stored with red in the low byte.
            TString hex("0x");
            hex += value.trim();
            int32_t c = hex.toInt();
            actorTextColor = ((c >> 16) & 0xFF) + (c & 0xFF00) + (c & 0xFF) * 65536;
        }
        if (keyValue(*record, frame, k.zoom, value, &previous, &next)) {
            double z0 = value.toDouble();
            actorTextZoom = z0;
            TString nextValue;
            if (next && next->frame != previous->frame && next->getParam(k.zoom, nextValue)) {
                double z1 = nextValue.toDouble();
                if (z1 != z0)
                    actorTextZoom = z0 + (z1 - z0) * (static_cast<double>(frame) - previous->frame) /
                                             (static_cast<double>(next->frame) - previous->frame);
            }
        }
        bool* flags[8] = {&actorTextStyle.bold,         &actorTextStyle.italic,    &actorTextStyle.centered,
                          &actorTextStyle.rightaligned, &actorTextStyle.underline, &actorTextStyle.strikeout,
                          &actorTextStyle.wordwrap,     &actorTextStyle.shaded};
        for (int i = 0; i < 8; ++i)
            if (keyValue(*record, frame, k.styles[i], value)) *flags[i] = value.toBool();
    }
}
