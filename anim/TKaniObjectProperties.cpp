// The script classes "TKaniObject" (every kani-animated object: players, NPCs, projectiles,
// kani show-images) and "TKaniParam" (the parameter objects of the "attr" array).
#include <algorithm>
#include <cmath>

#include "anim/AniProperty.h"
#include "anim/KaniParams.h"
#include "anim/KaniRecords.h"
#include "anim/TKaniObject.h"
#include "anim/TKelnoAni.h"
#include "client/hooks.h"
#include "script/ScriptConversions.h"
#include "script/TKelnoVarProperties.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "script/hooks.h"

namespace {

// Builds the table of properties and methods through which scripts read and change a kani object,
// and ties it to its parent tables. Each accessor receives the script object as a plain TKelnoVar
// and narrows it with kaniOf; when the object is null or of another kind, a read gives a neutral
// value (0, empty text, null) and a write does nothing. Some accessors touch fields directly,
// others go through virtual methods such as setdir and setBodyImage, so that subclasses take part.
// TKaniObject::table() makes the table once, on first use, and registerKaniObjects resolves the
// chain of parents from the base down.
TKaniObject* kaniOf(TKelnoVar* o) {
    return dynamic_cast<TKaniObject*>(o);
}

// Colour effects take 0..1; NaN (no order at all) reads as 0.
float clampUnit(float value) {
    // The test must stay in this form: a comparison with NaN is false, so NaN takes the 0 branch,
    // while std::min alone would hand it through. For example 1.7 gives 1, -0.2 gives 0 and 0.4
    // stays.
    return value >= 0.0f ? std::min(value, 1.0f) : 0.0f;
}

// 0..3 as they are, anything else the plain effect 0.
void setEffectMode(TKaniObject* k, int value) {
    // The range is checked on the int, before the narrowing: 257 cast straight to uint8_t would
    // turn into the valid mode 1, but here it becomes 0. Callers pass the result of kaniOf
    // unchecked, so null is expected.
    if (k) k->mode = static_cast<uint8_t>(value >= 0 && value <= 3 ? value : 0);
}

// A direction brought into 0..3: the two lowest bits, which for a negative value v is
// (4 - (-v mod 4)) mod 4.
int wrapDirection(int value) {
    // For example 5 gives 1, -1 gives 3 and -6 gives 2. The operator % would keep the sign and
    // give -1 for -1.
    return value & 3;
}

// A float property through a field accessor: Field{}(k) reads, Field{}(k, v) writes.
template <typename Field>
void addFloat(TProperties* t, const char* name) {
    // Field is a type without state, created anew inside each accessor, so the lambdas capture
    // nothing. The number of arguments picks the reading or the writing overload.
    t->addProperty(
        name, 'f',
        [](TKelnoVar* o) -> float {
            TKaniObject* k = kaniOf(o);
            return k ? Field{}(*k) : 0.0f;
        },
        [](TKelnoVar* o, float v) {
            if (TKaniObject* k = kaniOf(o)) Field{}(*k, v);
        });
}

// "body" and "bodyimg": an empty text keeps the image.
void addBodyImage(TProperties* t) {
    // Both names share one field and the same accessors. They are string literals, so the pointers
    // passed on stay valid after the loop.
    for (const char* name : {"body", "bodyimg"}) {
        t->addProperty(
            name, 's',
            [](TKelnoVar* o) -> TString {
                TKaniObject* k = kaniOf(o);
                return k ? k->bodyimg : TString();
            },
            [](TKelnoVar* o, const TString& v) {
                TKaniObject* k = kaniOf(o);
                // Goes through the virtual setBodyImage, marked as not coming from the server, so
                // a subclass can react to the change. The head image has no such hook and is
                // assigned directly.
                if (k && !v.isEmpty()) k->setBodyImage(v, false);
            });
    }
}

// "head" and "headimg": an empty text keeps the image.
void addHeadImage(TProperties* t) {
    for (const char* name : {"head", "headimg"}) {
        t->addProperty(
            name, 's',
            [](TKelnoVar* o) -> TString {
                TKaniObject* k = kaniOf(o);
                return k ? k->headimg : TString();
            },
            [](TKelnoVar* o, const TString& v) {
                TKaniObject* k = kaniOf(o);
                if (k && !v.isEmpty()) k->headimg = v;
            });
    }
}

void addProperties(TProperties* t) {
    // "ani": a written text selects the animation of that name (commas and all).
    TScriptProperty* ani = addAniProperty(t, [](TKelnoVar* o) -> TKelnoVar* {
        TKaniObject* k = kaniOf(o);
        // The animation is held weakly, so this also gives null once it was deleted while the
        // object was playing it.
        return k ? k->getAni() : nullptr;
    });
    ani->editable = 1;

    t->addProperty(
        "aniparams", 's',
        [](TKelnoVar* o) -> TString {
            TKaniObject* k = kaniOf(o);
            return k ? k->aniparams : TString();
        },
        nullptr);
    t->addProperty(
        "anistep", 'i',
        [](TKelnoVar* o) -> int {
            TKaniObject* k = kaniOf(o);
            return k ? k->anistep : 0;
        },
        nullptr);
    t->addProperty(
        "attachid", 'i',
        [](TKelnoVar* o) -> int {
            TKaniObject* k = kaniOf(o);
            TLevelObject* host = k ? k->getAttachedTo() : nullptr;
            if (!host) return 0;
            // A server player's number comes from the actor seam. For other hosts the script
            // member "id" is looked up by name, which yields a float that is then converted to an
            // int.
            if (scriptActors().isServerPlayer(host)) return scriptActors().playerId(host);
            return scriptNumberToInt(host->getMemberFloat(TString("id")));
        },
        nullptr);
    t->addProperty(
        "attachtype", 'i',
        [](TKelnoVar* o) -> int {
            TKaniObject* k = kaniOf(o);
            TLevelObject* host = k ? k->getAttachedTo() : nullptr;
            if (!host) return 0;
            TKaniObject* kaniHost = kaniOf(host);
            // Either test is enough: the actor seam knows the host as a server NPC, or the host is
            // a kani object flagged isNPC. Hosts that fail both give 1, even if they are no kani
            // object. As 0 is also the answer without a host, attachedtoobject is needed to tell
            // the two apart.
            const bool npc = scriptActors().isServerNPC(host) || (kaniHost && kaniHost->isNPC);
            return npc ? 0 : 1;
        },
        nullptr);
    t->addProperty(
        "attachedtoobject", 'o',
        [](TKelnoVar* o) -> TKelnoVar* {
            TKaniObject* k = kaniOf(o);
            return k ? k->getAttachedTo() : nullptr;
        },
        nullptr);
    t->addProperty(
        "attr", 'o',
        [](TKelnoVar* o) -> TKelnoVar* {
            TKaniObject* k = kaniOf(o);
            // A mere read from a script makes the thirty attribute cells if they do not exist yet,
            // because attributes() builds them on first use.
            return k ? k->attributes() : nullptr;
        },
        nullptr);
    addBodyImage(t);
    t->addProperty(
        "colors", 'o',
        [](TKelnoVar* o) -> TKelnoVar* {
            TKaniObject* k = kaniOf(o);
            return k ? k->colors : nullptr;
        },
        nullptr);
    t->addProperty(
        "dir", 'i',
        [](TKelnoVar* o) -> int {
            TKaniObject* k = kaniOf(o);
            return k ? k->getdir() : 0;
        },
        [](TKelnoVar* o, int v) {
            // The base setdir stores its argument unchecked, so the value has to be wrapped before
            // the call; a script that writes 6 gets direction 2.
            if (TKaniObject* k = kaniOf(o)) k->setdir(wrapDirection(v));
        });
    t->addProperty(
        "kmap", 'o',
        [](TKelnoVar* o) -> TKelnoVar* {
            TKaniObject* k = kaniOf(o);
            return k ? k->kmap : nullptr;
        },
        nullptr);
    addHeadImage(t);
    t->addProperty(
        "sprite", 'i',
        [](TKelnoVar* o) -> int {
            TKaniObject* k = kaniOf(o);
            return k ? k->getSpriteNumber() : 0;
        },
        [](TKelnoVar* o, int v) {
            // This is more than a field write: setSpriteNumber selects the animation "def",
            // replacing another one that is playing.
            if (TKaniObject* k = kaniOf(o)) k->setSpriteNumber(v);
        });
    t->addProperty(
        "shield", 's',
        [](TKelnoVar* o) -> TString {
            TKaniObject* k = kaniOf(o);
            return k ? k->shield : TString();
        },
        [](TKelnoVar* o, const TString& v) {
            // Unlike the body and head images, an empty text is stored here, so a script can clear
            // the shield. The sword below follows the same rule.
            if (TKaniObject* k = kaniOf(o)) k->shield = v;
        });
    t->addProperty(
        "sword", 's',
        [](TKelnoVar* o) -> TString {
            TKaniObject* k = kaniOf(o);
            return k ? k->sword : TString();
        },
        [](TKelnoVar* o, const TString& v) {
            if (TKaniObject* k = kaniOf(o)) k->sword = v;
        });

    // Rotation, stretch and zoom are stored exactly as written, without a range check; only the
    // four colour channels further down are clamped.
    struct Rotation {
        float operator()(TKaniObject& k) const { return k.rotation; }
        void operator()(TKaniObject& k, float v) const { k.rotation = v; }
    };
    struct StretchX {
        float operator()(TKaniObject& k) const { return k.stretchx; }
        void operator()(TKaniObject& k, float v) const { k.stretchx = v; }
    };
    struct StretchY {
        float operator()(TKaniObject& k) const { return k.stretchy; }
        void operator()(TKaniObject& k, float v) const { k.stretchy = v; }
    };
    struct Zoom {
        float operator()(TKaniObject& k) const { return k.zoom; }
        void operator()(TKaniObject& k, float v) const { k.zoom = v; }
    };
    // A channel written on its own is clamped, but setcoloreffect stores its numbers as they are.
    // After setcoloreffect with 1.5 for red, "red" reads 1.5, whereas writing 1.5 to "red" stores
    // 1.
    struct Red {
        float operator()(TKaniObject& k) const { return k.colorEffect.r; }
        void operator()(TKaniObject& k, float v) const { k.colorEffect.r = clampUnit(v); }
    };
    struct Green {
        float operator()(TKaniObject& k) const { return k.colorEffect.g; }
        void operator()(TKaniObject& k, float v) const { k.colorEffect.g = clampUnit(v); }
    };
    struct Blue {
        float operator()(TKaniObject& k) const { return k.colorEffect.b; }
        void operator()(TKaniObject& k, float v) const { k.colorEffect.b = clampUnit(v); }
    };
    struct Alpha {
        float operator()(TKaniObject& k) const { return k.colorEffect.a; }
        void operator()(TKaniObject& k, float v) const { k.colorEffect.a = clampUnit(v); }
    };
    addFloat<Rotation>(t, "rotation");
    addFloat<StretchX>(t, "stretchx");
    addFloat<StretchY>(t, "stretchy");
    addFloat<Zoom>(t, "zoom");
    addFloat<Red>(t, "red");
    addFloat<Green>(t, "green");
    addFloat<Blue>(t, "blue");
    addFloat<Alpha>(t, "alpha");

    t->addProperty(
        "mode", 'i',
        [](TKelnoVar* o) -> int {
            TKaniObject* k = kaniOf(o);
            return k ? k->mode : 0;
        },
        [](TKelnoVar* o, int v) { setEffectMode(kaniOf(o), v); });
}

void addMethods(TProperties* t) {
    // In these methods args[0] is the object the method is called on, and the script's own
    // arguments start at args[1]. The signature text counts only the latter: "dddd" below stands
    // for args[1] to args[4].
    t->addMethod("getimageforsprite", 's', "o", [](std::span<const TNativeValue> args) {
        TKaniObject* k = kaniOf(args[0].asObject());
        // The cast gives null for null and for an object of another class, so a wrong argument
        // ends in an empty text.
        auto* sprite = dynamic_cast<TKelnoAniSprite*>(args[1].asObject());
        return TNativeValue::ofText(k && sprite ? k->getImageForSprite(sprite) : TString());
    });
    t->addMethod("getsprite", 'o', "s", [](std::span<const TNativeValue> args) {
        TKaniObject* k = kaniOf(args[0].asObject());
        return TNativeValue::ofObject(k ? k->getSpriteByName(args[1].asText()) : nullptr);
    });
    t->addMethod("getspriteforspritepos", 'o', "o", [](std::span<const TNativeValue> args) {
        TKaniObject* k = kaniOf(args[0].asObject());
        auto* part = dynamic_cast<TKelnoAniPart*>(args[1].asObject());
        return TNativeValue::ofObject(k && part ? k->getSpriteForPart(part) : nullptr);
    });
    t->addMethod("setcoloreffect", 'v', "dddd", [](std::span<const TNativeValue> args) {
        // Unclamped on purpose: scripts brighten beyond 1 this way.
        if (TKaniObject* k = kaniOf(args[0].asObject())) {
            k->colorEffect = {static_cast<float>(args[1].asNumber()), static_cast<float>(args[2].asNumber()),
                              static_cast<float>(args[3].asNumber()), static_cast<float>(args[4].asNumber())};
        }
        return TNativeValue();
    });
    t->addMethod("seteffectmode", 'v', "i", [](std::span<const TNativeValue> args) {
        // Shares the rule of the "mode" property, so -1 or 4 selects the plain effect 0.
        setEffectMode(kaniOf(args[0].asObject()), args[1].asInt());
        return TNativeValue();
    });
}

TProperties* makeKaniObjectTable() {
    auto* t = new TProperties("TKaniObject", "TLevelObject");
    addProperties(t);
    addMethods(t);
    return t;
}

}  // namespace

TProperties* TKaniObject::table() {
    // Made after the parameter table, as the objects' constructors need both.
    TKaniParam::table();
    // The static is initialised on the first call only, so later calls return the same table. It
    // is not deleted here, so callers may keep the pointer.
    static TProperties* const instance = makeKaniObjectTable();
    return instance;
}

void registerKaniObjects() {
    // Merged now, parents first: the script start-up may have merged every table before these
    // existed.
    TKelnoVarProperties::get();
    TDrawableObject::table()->resolveParent();
    TLevelObject::table()->resolveParent();
    TKaniParam::table()->resolveParent();
    // Comes after the level object's table, its parent, which in turn follows the drawable one.
    // Resolved earlier, it would merge a parent that still lacks its own inherited entries.
    TKaniObject::table()->resolveParent();
}
