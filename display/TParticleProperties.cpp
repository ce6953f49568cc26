// The script classes "TParticleModifier" and "TParticleTemplate" (no creators), the keyword lists
// through which scripts name modifier modes, particle variables and operations, and the
// registration of the three particle tables.
#include <cmath>

#include "base/TStringList.h"
#include "display/TParticle.h"
#include "display/TParticleEmitter.h"
#include "script/ScriptNative.h"
#include "script/TKelnoVarProperties.h"
#include "script/TProperties.h"

namespace {

// Builds the list on the heap and gives it out by reference without ever freeing it. Callers bind
// the result to a function-local static, so one list is made per keyword set and it stays valid
// while other statics are being destroyed. A direct call elsewhere would allocate a new list each
// time.
const TStringList& makeList(const char* text) {
    auto* list = new TStringList();
    list->loadCommaSeparated(TString(text));
    return *list;
}

// Null for a null object as well as for one that is not a TParticleTemplate, since dynamic_cast
// passes null through. The template accessors below rely on this: a getter then answers 0 or an
// empty text, and a setter does nothing.
TParticle* valuesOf(TKelnoVar* o) {
    auto* t = dynamic_cast<TParticleTemplate*>(o);
    return t ? &t->values : nullptr;
}

// Expands to two lambdas with a comma between them, so one use fills both the getter and the
// setter argument of addProperty. The store text is pasted after an if inside the setter, where v
// and value are defined; it has to be a single statement without a comma outside parentheses.
#define TEMPLATE_FLOAT(field, store)               \
    [](TKelnoVar* o) -> float {                    \
        const TParticle* v = valuesOf(o);          \
        return v ? v->field : 0.0f;                \
    },                                             \
        [](TKelnoVar* o, float value) {            \
            if (TParticle* v = valuesOf(o)) store; \
        }

// The same getter and setter pair for a text field, stored by plain assignment.
#define TEMPLATE_TEXT(field)                                  \
    [](TKelnoVar* o) -> TString {                             \
        const TParticle* v = valuesOf(o);                     \
        return v ? v->field : TString();                      \
    },                                                        \
        [](TKelnoVar* o, const TString& value) {              \
            if (TParticle* v = valuesOf(o)) v->field = value; \
        }

// A colour factor keeps within 0..1 (NaN reads as 0).
float unitClamped(float value) {
    // Written as a negated comparison because NaN fails every ordering test and so lands here.
    // -0.2 gives 0, 0.4 stays, 1.5 gives 1.
    if (!(value > 0)) return 0;
    return value > 1 ? 1 : value;
}

TProperties* makeModifierTable() {
    auto* t = new TProperties("TParticleModifier", "TKelnoVar");
    t->addMethod("addmod", 'v', "ssff", [](std::span<const TNativeValue> args) -> TNativeValue {
        // The object comes first in the span, so the four script arguments of "ssff" make five
        // entries. The size is tested before an element is read; a short call or another class of
        // object ends as a silent no-op.
        auto* m = args.size() >= 5 ? dynamic_cast<TParticleModifier*>(args[0].asObject()) : nullptr;
        if (m) {
            m->addVarModifier(args[1].asText(), args[2].asText(), static_cast<float>(args[3].asNumber()),
                              static_cast<float>(args[4].asNumber()));
        }
        return {};
    });
    return t;
}

TProperties* makeTemplateTable() {
    auto* t = new TProperties("TParticleTemplate", "TKelnoVar");
    // Angle, speed and zangle are stored through the particle's own setters, as the movement
    // vector is, while fields such as spin are written directly. Assigning these fields here would
    // bypass whatever the setters do.
    t->addProperty("angle", 'f', TEMPLATE_FLOAT(angle, v->setAngle(value)));
    // A negative or NaN lifetime is stored as 0.
    t->addProperty("lifetime", 'f', TEMPLATE_FLOAT(lifetime, v->lifetime = value > 0 ? value : 0.0f));
    t->addProperty(
        "movementvector", 's',
        [](TKelnoVar* o) -> TString {
            const TParticle* v = valuesOf(o);
            return v ? formatPoint3F(v->movement) : TString();
        },
        [](TKelnoVar* o, const TString& value) {
            TParticle* v = valuesOf(o);
            if (!v) return;
            Point3F vector;
            parsePoint3F(value, vector);
            v->setMovementVector(vector);
        });
    t->addProperty("speed", 'f', TEMPLATE_FLOAT(speed, v->setSpeed(value)));
    t->addProperty("zangle", 'f', TEMPLATE_FLOAT(zAngle, v->setZAngle(value)));
    t->addProperty("sound", 's', TEMPLATE_TEXT(sound));
    t->addProperty("rotation", 'f', TEMPLATE_FLOAT(rotation, v->rotation = value));
    t->addProperty("spin", 'f', TEMPLATE_FLOAT(spin, v->spin = value));
    t->addProperty("stretchx", 'f', TEMPLATE_FLOAT(stretchX, v->stretchX = value));
    t->addProperty("stretchy", 'f', TEMPLATE_FLOAT(stretchY, v->stretchY = value));
    t->addProperty("red", 'f', TEMPLATE_FLOAT(red, v->red = unitClamped(value)));
    t->addProperty("green", 'f', TEMPLATE_FLOAT(green, v->green = unitClamped(value)));
    t->addProperty("blue", 'f', TEMPLATE_FLOAT(blue, v->blue = unitClamped(value)));
    // Unlike the three colour factors, alpha has a lower bound alone: 2.5 stays 2.5, while -1 and
    // NaN become 0.
    t->addProperty("alpha", 'f', TEMPLATE_FLOAT(alpha, v->alpha = value > 0 ? value : 0.0f));
    t->addProperty("zoom", 'f', TEMPLATE_FLOAT(zoom, v->zoom = value));
    // An integer property, so its two lambdas are written out instead of using the float macro.
    t->addProperty(
        "mode", 'i',
        [](TKelnoVar* o) -> int {
            const TParticle* v = valuesOf(o);
            return v ? v->mode : 0;
        },
        [](TKelnoVar* o, int value) {
            if (TParticle* v = valuesOf(o)) v->mode = value;
        });
    t->addProperty("image", 's', TEMPLATE_TEXT(image));
    return t;
}

}  // namespace

const TStringList& particleModifierModes() {
    static const TStringList& list = makeList("once,impulse,range");
    return list;
}

const TStringList& particleVariableNames() {
    // The two literals join into one text, so the comma after "alpha" has to stay: without it the
    // last two names would merge into "alphazoom".
    static const TStringList& list = makeList(
        "x,y,z,movex,movey,movez,angle,zangle,speed,rotation,spin,stretchx,stretchy,red,green,blue,alpha,"
        "zoom");
    return list;
}

const TStringList& particleOperations() {
    static const TStringList& list = makeList("replace,add,multiply");
    return list;
}

TProperties* TParticleModifier::table() {
    // Never destroyed, as every class table: objects may point at it while statics go.
    static TProperties* const instance = makeModifierTable();
    return instance;
}

TProperties* TParticleTemplate::table() {
    static TProperties* const instance = makeTemplateTable();
    return instance;
}

void registerParticles() {
    // The keyword lists before the tables; tables made and merged here, since the script
    // start-up may have merged every table before these existed.
    particleModifierModes();
    particleVariableNames();
    particleOperations();
    // The result is not used. The call stands ahead of the resolveParent calls because the
    // modifier and template tables name "TKelnoVar" as their parent.
    TKelnoVarProperties::get();
    TParticleModifier::table()->resolveParent();
    TParticleTemplate::table()->resolveParent();
    TParticleEmitter::table()->resolveParent();
}
