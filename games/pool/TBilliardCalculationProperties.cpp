// The script class "TBilliardCalculation" on "TStaticVar": the table's sixteen properties, the
// ball texts, the shot's target and its results, and emulateShoot.
#include "games/pool/TBilliardCalculation.h"
#include "script/TProperties.h"

namespace {

// Gives null for a null pointer and for an object of another type. The accessors below test the
// result, so on such an object a read yields zero, false or empty text and a write does nothing.
TBilliardCalculation* tableOf(TKelnoVar* o) {
    return dynamic_cast<TBilliardCalculation*>(o);
}

// The member pointer is a template argument, so each instantiation has its field built in and its
// two lambdas capture nothing. The write stores the value as it comes, with no range or NaN check;
// a property that needs a limit must be added by hand with a setter, as balldiameter is.
template <float TBilliardCalculation::*Field>
void addFloat(TProperties* t, const char* name) {
    t->addProperty(
        name, 'f',
        [](TKelnoVar* o) -> float {
            TBilliardCalculation* c = tableOf(o);
            return c ? c->*Field : 0.0f;
        },
        [](TKelnoVar* o, float v) {
            if (TBilliardCalculation* c = tableOf(o)) c->*Field = v;
        });
}

// Only the read half: targetball pairs it with a setter of its own, while shootcycles and
// firstcontact pass null there because they are results of a shot.
template <int32_t TBilliardCalculation::*Field>
int readInt(TKelnoVar* o) {
    TBilliardCalculation* c = tableOf(o);
    return c ? c->*Field : 0;
}

}  // namespace

// The first call builds the table and later calls return the same pointer. The language runs the
// initialiser of a local static once, so no property is added twice.
TProperties* TBilliardCalculation::table() {
    // Never destroyed: tables may point at it while other statics are torn down.
    static TProperties* const instance = [] {
        auto* t = new TProperties("TBilliardCalculation", "TStaticVar");
        t->writesAllowed = 1;
        t->addProperty(
            "balldiameter", 'f',
            [](TKelnoVar* o) -> float {
                TBilliardCalculation* c = tableOf(o);
                return c ? c->ballDiameter : 0.0f;
            },
            [](TKelnoVar* o, float v) {
                // Goes through the setter and not straight to the field, since the setter turns
                // values below 1 and NaN into 1. Writing 0.5 reads back as 1.
                if (TBilliardCalculation* c = tableOf(o)) c->setBallDiameter(v);
            });
        t->addProperty(
            "cornersize", 'f',
            [](TKelnoVar* o) -> float {
                TBilliardCalculation* c = tableOf(o);
                return c ? c->cornerSize : 0.0f;
            },
            [](TKelnoVar* o, float v) {
                if (TBilliardCalculation* c = tableOf(o)) c->setCornerSize(v);
            });
        t->addProperty(
            "enablepockets", 'b',
            [](TKelnoVar* o) -> bool {
                TBilliardCalculation* c = tableOf(o);
                return c && c->pocketsEnabled;
            },
            [](TKelnoVar* o, bool v) {
                if (TBilliardCalculation* c = tableOf(o)) c->pocketsEnabled = v;
            });
        addFloat<&TBilliardCalculation::borderLeft>(t, "tableborderleft");
        addFloat<&TBilliardCalculation::borderTop>(t, "tablebordertop");
        addFloat<&TBilliardCalculation::borderRight>(t, "tableborderright");
        addFloat<&TBilliardCalculation::borderBottom>(t, "tableborderbottom");
        // Taken unchecked: with 0 or a negative value a ball does not slow down, and the shot ends
        // only at kMaxShootCycles.
        addFloat<&TBilliardCalculation::easingMove>(t, "balleasingmove");
        addFloat<&TBilliardCalculation::easingBorder>(t, "balleasingborder");
        addFloat<&TBilliardCalculation::sideSpinEffectBorder>(t, "sidespineffectborder");
        addFloat<&TBilliardCalculation::sideSpinEffectBall>(t, "sidespineffectball");
        addFloat<&TBilliardCalculation::sideSpinEasingBorder>(t, "sidespineasingborder");
        addFloat<&TBilliardCalculation::sideSpinEasingBall>(t, "sidespineasingball");
        addFloat<&TBilliardCalculation::topSpinEffectBall>(t, "topspineffectball");
        addFloat<&TBilliardCalculation::sideSpinTransfer>(t, "sidespintransfer");
        addFloat<&TBilliardCalculation::sideSpinThrow>(t, "sidespinthrow");
        t->addProperty(
            "ballpositions", 's',
            [](TKelnoVar* o) -> TString {
                TBilliardCalculation* c = tableOf(o);
                // The text is built from the ball list at each read, so after a shot it gives the
                // new positions, without the balls that dropped.
                return c ? c->ballPositions() : TString();
            },
            [](TKelnoVar* o, const TString& v) {
                // A write replaces the whole table. Pointers to balls of either list taken before
                // it are dangling afterwards.
                if (TBilliardCalculation* c = tableOf(o)) c->setBallPositions(v);
            });
        t->addProperty("targetball", 'i', readInt<&TBilliardCalculation::targetBall>,
                       [](TKelnoVar* o, int v) {
                           if (TBilliardCalculation* c = tableOf(o)) c->targetBall = v;
                       });
        addFloat<&TBilliardCalculation::targetSpeed>(t, "targetspeed");
        addFloat<&TBilliardCalculation::targetAngle>(t, "targetangle");
        addFloat<&TBilliardCalculation::targetTopSpin>(t, "targettopspin");
        addFloat<&TBilliardCalculation::targetSideSpin>(t, "targetsidespin");
        t->addProperty(
            "moves", 's',
            [](TKelnoVar* o) -> TString {
                TBilliardCalculation* c = tableOf(o);
                return c ? c->moves : TString();
            },
            nullptr);
        t->addProperty(
            "pocketballs", 's',
            [](TKelnoVar* o) -> TString {
                TBilliardCalculation* c = tableOf(o);
                return c ? c->pocketBallPositions() : TString();
            },
            nullptr);
        t->addProperty("shootcycles", 'i', readInt<&TBilliardCalculation::shootCycles>, nullptr);
        t->addProperty("firstcontact", 'i', readInt<&TBilliardCalculation::firstContact>, nullptr);
        // The object the script calls on arrives as the first argument. With no arguments, or an
        // object of another type, the call does nothing; an empty value is returned in every case.
        t->addMethod("emulateShoot", 'v', "", [](std::span<const TNativeValue> args) -> TNativeValue {
            if (TBilliardCalculation* c = args.empty() ? nullptr : tableOf(args[0].asObject()))
                c->emulateShoot();
            return {};
        });
        return t;
    }();
    return instance;
}
