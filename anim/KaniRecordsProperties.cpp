// The script tables of the kani records: "TKelnoAniSprite", "TKelnoSpriteAttachment",
// "TKelnoAniStep", "TKelnoAniPart" and "TKelnoAniSound". Writes clamp or replace out-of-range
// values; a sprite property takes only a sprite.
#include "anim/KaniRecords.h"
#include "anim/TKelnoAni.h"
#include "script/TKelnoVarProperties.h"
#include "script/TProperties.h"

namespace {

// Gives null both for a null object and for an object of another type, so every getter, setter and
// method below needs only one test before it touches the record.
template <typename T>
T* recordOf(TKelnoVar* obj) {
    return dynamic_cast<T*>(obj);
}

// A missing argument and an argument of the wrong type end the same way, as null. The index is
// compared first because indexing a span past its end is undefined.
template <typename T>
T* recordArg(std::span<const TNativeValue> args, size_t index) {
    return index < args.size() ? recordOf<T>(args[index].asObject()) : nullptr;
}

// A missing number reads as -1, so insertattachment called without an index makes the same
// insertAttachment(-1) call as addattachment.
int32_t intArg(std::span<const TNativeValue> args, size_t index) {
    return index < args.size() ? args[index].asInt() : -1;
}

// Limits a value to 0 to 1: -0.5 gives 0, 0.25 stays, 1.7 gives 1.
float clampUnit(float v) {
    // Written as a negated comparison because NaN fails every ordering test; with a plain v < 0.0f
    // it would pass both lines and be stored.
    if (!(v >= 0.0f)) return 0.0f;  // NaN too
    return v > 1.0f ? 1.0f : v;
}

// Getter and setter pairs over one field of a record type.
#define RECORD_FIELD(Type, T, field)                       \
    [](TKelnoVar* o) -> T {                                \
        Type* r = recordOf<Type>(o);                       \
        return r ? r->field : T();                         \
    },                                                     \
        [](TKelnoVar* o, T v) {                            \
            if (Type* r = recordOf<Type>(o)) r->field = v; \
        }
// The same pair as RECORD_FIELD, except that the setter takes its text by const reference. An
// object of another type reads as an empty text.
#define RECORD_TEXT(Type, field)                           \
    [](TKelnoVar* o) -> TString {                          \
        Type* r = recordOf<Type>(o);                       \
        return r ? r->field : TString();                   \
    },                                                     \
        [](TKelnoVar* o, const TString& v) {               \
            if (Type* r = recordOf<Type>(o)) r->field = v; \
        }
// Only the write is limited. The getter returns the field as it stands, so a value that other code
// put there directly is not clamped on reading.
#define RECORD_UNIT(Type, field)                                      \
    [](TKelnoVar* o) -> float {                                       \
        Type* r = recordOf<Type>(o);                                  \
        return r ? r->field : 0.0f;                                   \
    },                                                                \
        [](TKelnoVar* o, float v) {                                   \
            if (Type* r = recordOf<Type>(o)) r->field = clampUnit(v); \
        }
// A negative write is stored as 0, so writing -5 reads back as 0. There is no upper limit.
#define RECORD_NON_NEGATIVE(Type, field)                               \
    [](TKelnoVar* o) -> int {                                          \
        Type* r = recordOf<Type>(o);                                   \
        return r ? r->field : 0;                                       \
    },                                                                 \
        [](TKelnoVar* o, int v) {                                      \
            if (Type* r = recordOf<Type>(o)) r->field = v < 0 ? 0 : v; \
        }
// Seconds to scripts, ticks inside.
#define RECORD_DELAY(Type)                                                     \
    [](TKelnoVar* o) -> double {                                               \
        Type* r = recordOf<Type>(o);                                           \
        return r ? r->delay / 20.0 : 0.0;                                      \
    },                                                                         \
        [](TKelnoVar* o, double v) {                                           \
            if (Type* r = recordOf<Type>(o)) r->delay = kaniSecondsToTicks(v); \
        }
// Only a sprite is taken; null or any other object keeps the old sprite.
#define RECORD_SPRITE(Type)                         \
    [](TKelnoVar* o) -> TKelnoVar* {                \
        Type* r = recordOf<Type>(o);                \
        return r ? r->getSprite() : nullptr;        \
    },                                              \
        [](TKelnoVar* o, TKelnoVar* v) {            \
            Type* r = recordOf<Type>(o);            \
            auto* s = recordOf<TKelnoAniSprite>(v); \
            if (r && s) r->setSprite(s);            \
        }

// --- sprite methods ------------------------------------------------------------------------

TNativeValue addattachmentMethod(std::span<const TNativeValue> args) {
    // args[0] is the object the method was called on, and the script's own arguments start at
    // args[1]. If it is not a sprite, the script gets a null object.
    auto* sprite = recordArg<TKelnoAniSprite>(args, 0);
    return TNativeValue::ofObject(sprite ? sprite->insertAttachment(-1) : nullptr);
}

TNativeValue insertattachmentMethod(std::span<const TNativeValue> args) {
    auto* sprite = recordArg<TKelnoAniSprite>(args, 0);
    // The index is handed on as it came, negative or too large included; this wrapper checks the
    // type of the object and leaves the range to insertAttachment.
    return TNativeValue::ofObject(sprite ? sprite->insertAttachment(intArg(args, 1)) : nullptr);
}

TNativeValue deleteattachmentMethod(std::span<const TNativeValue> args) {
    // On an object that is no sprite the call does nothing, and the result is empty in both cases,
    // so a script cannot tell them apart.
    if (auto* sprite = recordArg<TKelnoAniSprite>(args, 0)) sprite->deleteAttachment(intArg(args, 1));
    return {};
}

// --- step methods --------------------------------------------------------------------------

TNativeValue addposMethod(std::span<const TNativeValue> args) {
    auto* step = recordArg<TKelnoAniStep>(args, 0);
    // The script's one number becomes the first argument of insertPos; the position within it is
    // fixed at -1, where insertpos lets the script choose.
    return TNativeValue::ofObject(step ? step->insertPos(intArg(args, 1), -1) : nullptr);
}

TNativeValue insertposMethod(std::span<const TNativeValue> args) {
    auto* step = recordArg<TKelnoAniStep>(args, 0);
    // Both numbers keep their script order. Either one missing is passed as -1, so insertpos with
    // a single number makes the same call as addpos.
    return TNativeValue::ofObject(step ? step->insertPos(intArg(args, 1), intArg(args, 2)) : nullptr);
}

TNativeValue deleteposMethod(std::span<const TNativeValue> args) {
    if (auto* step = recordArg<TKelnoAniStep>(args, 0)) step->deletePos(intArg(args, 1), intArg(args, 2));
    return {};
}

TProperties* makeSpriteTable() {
    using S = TKelnoAniSprite;
    // The second name is the parent table's; the link to it is not made here but in
    // registerKaniRecords through resolveParent.
    auto* t = new TProperties("TKelnoAniSprite", "TKelnoVar");
    // The type letter has to agree with the type the accessor pair uses: 'f' float, 'i' int, 'b'
    // bool, 's' TString, 'd' double, 'o' object pointer.
    t->addProperty("alpha", 'f', RECORD_UNIT(S, alpha));
    t->addProperty("blue", 'f', RECORD_UNIT(S, blue));
    t->addProperty("description", 's', RECORD_TEXT(S, description));
    t->addProperty("green", 'f', RECORD_UNIT(S, green));
    t->addProperty("height", 'i', RECORD_NON_NEGATIVE(S, height));
    // Writes go through setImage and not straight to the field, so a change made by a script takes
    // the record's own path for changing its image.
    t->addProperty(
        "image", 's',
        [](TKelnoVar* o) -> TString {
            S* r = recordOf<S>(o);
            return r ? r->image : TString();
        },
        [](TKelnoVar* o, const TString& v) {
            if (S* r = recordOf<S>(o)) r->setImage(v);
        });
    // Read-only, hence the null setter. An object that is no sprite reads as the name of kind 0.
    t->addProperty(
        "imagetype", 's',
        [](TKelnoVar* o) -> TString {
            S* r = recordOf<S>(o);
            return kaniImageKindName(r ? r->imagetype : 0);
        },
        nullptr);
    // An out-of-range mode becomes 0 and not the nearest valid one: 3 stays 3, while 4 and -1 both
    // give 0. The test comes before the narrowing to eight bits, since 257 would otherwise arrive
    // as 1.
    t->addProperty(
        "mode", 'i',
        [](TKelnoVar* o) -> int {
            S* r = recordOf<S>(o);
            return r ? r->mode : 0;
        },
        [](TKelnoVar* o, int v) {
            // Taken unsigned, so a negative mode is out of range as well.
            if (S* r = recordOf<S>(o)) r->mode = static_cast<uint32_t>(v) > 3 ? 0 : static_cast<uint8_t>(v);
        });
    t->addProperty("red", 'f', RECORD_UNIT(S, red));
    // Stored exactly as written, with no range check, as are stretchx and stretchy.
    t->addProperty("rotation", 'f', RECORD_FIELD(S, float, rotation));
    t->addProperty(
        "spriteindex", 'i',
        [](TKelnoVar* o) -> int {
            S* r = recordOf<S>(o);
            return r ? r->spriteindex : 0;
        },
        [](TKelnoVar* o, int v) {
            if (S* r = recordOf<S>(o)) r->setSpriteIndex(v);
        });
    t->addProperty("stretchx", 'f', RECORD_FIELD(S, float, stretchx));
    t->addProperty("stretchy", 'f', RECORD_FIELD(S, float, stretchy));
    t->addProperty("width", 'i', RECORD_NON_NEGATIVE(S, width));
    t->addProperty("x", 'i', RECORD_NON_NEGATIVE(S, x));
    t->addProperty("y", 'i', RECORD_NON_NEGATIVE(S, y));
    // The comparison is false for NaN, so NaN is stored as 0 just like a negative zoom. Large
    // values are kept.
    t->addProperty(
        "zoom", 'f',
        [](TKelnoVar* o) -> float {
            S* r = recordOf<S>(o);
            return r ? r->zoom : 0.0f;
        },
        [](TKelnoVar* o, float v) {
            if (S* r = recordOf<S>(o)) r->zoom = v >= 0.0f ? v : 0.0f;
        });
    // The letter is the result type, and the text lists the script's arguments without the object
    // itself: an "i" here is what the wrapper reads at args[1].
    t->addMethod("addattachment", 'o', "", addattachmentMethod);
    t->addMethod("insertattachment", 'o', "i", insertattachmentMethod);
    t->addMethod("deleteattachment", 'v', "i", deleteattachmentMethod);
    return t;
}

TProperties* makeAttachmentTable() {
    using A = TKelnoSpriteAttachment;
    auto* t = new TProperties("TKelnoSpriteAttachment", "TKelnoVar");
    // Also set for the part and sound tables. The sprite and step tables leave it at the value
    // TProperties starts with.
    t->writesAllowed = 1;
    t->addProperty("behind", 'b', RECORD_FIELD(A, bool, behind));
    // Offsets may be negative, so these use the plain field pair and not the non-negative one used
    // for a sprite's x and y.
    t->addProperty("dx", 'i', RECORD_FIELD(A, int, dx));
    t->addProperty("dy", 'i', RECORD_FIELD(A, int, dy));
    t->addProperty("sprite", 'o', RECORD_SPRITE(A));
    return t;
}

TProperties* makePartTable() {
    using P = TKelnoAniPart;
    auto* t = new TProperties("TKelnoAniPart", "TKelnoVar");
    t->writesAllowed = 1;
    t->addProperty("attr", 'i', RECORD_FIELD(P, int, attr));
    t->addProperty("dx", 'i', RECORD_FIELD(P, int, dx));
    t->addProperty("dy", 'i', RECORD_FIELD(P, int, dy));
    t->addProperty("param", 'i', RECORD_FIELD(P, int, param));
    t->addProperty("sprite", 'o', RECORD_SPRITE(P));
    return t;
}

TProperties* makeSoundTable() {
    using N = TKelnoAniSound;
    auto* t = new TProperties("TKelnoAniSound", "TKelnoVar");
    t->writesAllowed = 1;
    // Reading divides by 20.0, not 20, to keep fractions: a delay of 30 ticks reads as 1.5
    // seconds.
    t->addProperty("delay", 'd', RECORD_DELAY(N));
    // Sound offsets are doubles, while those of parts and attachments are whole numbers.
    t->addProperty("dx", 'd', RECORD_FIELD(N, double, dx));
    t->addProperty("dy", 'd', RECORD_FIELD(N, double, dy));
    t->addProperty("sound", 's', RECORD_TEXT(N, sound));
    return t;
}

// The delay is the only property of a step; its positions are changed through the three methods.
TProperties* makeStepTable() {
    auto* t = new TProperties("TKelnoAniStep", "TKelnoVar");
    t->addProperty("delay", 'd', RECORD_DELAY(TKelnoAniStep));
    t->addMethod("addpos", 'o', "i", addposMethod);
    t->addMethod("insertpos", 'o', "ii", insertposMethod);
    t->addMethod("deletepos", 'v', "ii", deleteposMethod);
    return t;
}

}  // namespace

// Each table is built once and never destroyed: records may point at it while other statics
// are torn down.
TProperties* TKelnoAniSprite::table() {
    // The initialiser runs on the first call only. The pointer is const but the table is not,
    // which lets registerKaniRecords resolve its parent afterwards.
    static TProperties* const instance = makeSpriteTable();
    return instance;
}

TProperties* TKelnoSpriteAttachment::table() {
    static TProperties* const instance = makeAttachmentTable();
    return instance;
}

TProperties* TKelnoAniPart::table() {
    static TProperties* const instance = makePartTable();
    return instance;
}

TProperties* TKelnoAniSound::table() {
    static TProperties* const instance = makeSoundTable();
    return instance;
}

TProperties* TKelnoAniStep::table() {
    static TProperties* const instance = makeStepTable();
    return instance;
}

void registerKaniRecords() {
    // Merged with the object model's table now: the script start-up may have merged every table
    // before these existed.
    TKelnoVarProperties::get();
    // Calling table() also builds the table if nothing has asked for it yet, so no earlier set-up
    // of the five is needed.
    TKelnoAniSprite::table()->resolveParent();
    TKelnoSpriteAttachment::table()->resolveParent();
    TKelnoAniPart::table()->resolveParent();
    TKelnoAniSound::table()->resolveParent();
    TKelnoAniStep::table()->resolveParent();
}

void registerKaniAnimations() {
    // The record tables are built and linked to their parent before the animation itself is
    // registered.
    registerKaniRecords();
    registerKelnoAni();
}
