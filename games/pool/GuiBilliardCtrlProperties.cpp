// The script class "GuiBilliardCtrl" on "GuiControl": the look, the sizes and borders, the
// sounds, the ball texts and the playback methods. Every property reads and writes.
#include "games/pool/GuiBilliardCtrl.h"
#include "games/pool/TBilliardBall.h"
#include "script/TProperties.h"

namespace {

// Gives null for a null variable or one of another type. The accessors then return a zero or empty
// value, and writes do nothing.
GuiBilliardCtrl* controlOf(TKelnoVar* o) {
    return dynamic_cast<GuiBilliardCtrl*>(o);
}

// The member pointer is a template argument, so the lambdas capture nothing and each field gets
// its own accessor pair. Values are stored as they come, without a range check.
template <float GuiBilliardCtrl::*Field>
void addFloat(TProperties* t, const char* name) {
    t->addProperty(
        name, 'f',
        [](TKelnoVar* o) -> float {
            GuiBilliardCtrl* c = controlOf(o);
            return c ? c->*Field : 0.0f;
        },
        [](TKelnoVar* o, float v) {
            if (GuiBilliardCtrl* c = controlOf(o)) c->*Field = v;
        });
}

// Stores the text and does nothing else; the sound names are read when a sound is due, so a change
// applies from the next one.
template <TString GuiBilliardCtrl::*Field>
void addText(TProperties* t, const char* name) {
    t->addProperty(
        name, 's',
        [](TKelnoVar* o) -> TString {
            GuiBilliardCtrl* c = controlOf(o);
            return c ? c->*Field : TString();
        },
        [](TKelnoVar* o, const TString& v) {
            if (GuiBilliardCtrl* c = controlOf(o)) c->*Field = v;
        });
}

// Scripts see the list as one text. Reading joins the entries and writing loads them with
// loadTokens, which also loads the comma-separated colour names of the balls.
template <TStringList GuiBilliardCtrl::*Field>
void addList(TProperties* t, const char* name) {
    t->addProperty(
        name, 's',
        [](TKelnoVar* o) -> TString {
            GuiBilliardCtrl* c = controlOf(o);
            return c ? (c->*Field).joinTokens() : TString();
        },
        [](TKelnoVar* o, const TString& v) {
            if (GuiBilliardCtrl* c = controlOf(o)) (c->*Field).loadTokens(v);
        });
}

// The first argument is the object the method is called on, so the script's own arguments start at
// index 1.
GuiBilliardCtrl* methodControl(std::span<const TNativeValue> args) {
    return args.empty() ? nullptr : controlOf(args[0].asObject());
}

}  // namespace

TProperties* GuiBilliardCtrl::table() {
    // Never destroyed: controls may point at it while other statics are torn down.
    static TProperties* const instance = [] {
        auto* t = new TProperties("GuiBilliardCtrl", "GuiControl");
        t->writesAllowed = 1;
        // Not an addFloat property, because the write has to go through setBallDiameter for the
        // minimum of 1 and for an existing renderer to follow.
        t->addProperty(
            "balldiameter", 'f',
            [](TKelnoVar* o) -> float {
                GuiBilliardCtrl* c = controlOf(o);
                return c ? c->ballDiameter : 0.0f;
            },
            [](TKelnoVar* o, float v) {
                if (GuiBilliardCtrl* c = controlOf(o)) c->setBallDiameter(v);
            });
        // setBallColors reads this to choose the colour list, so scripts must set it before
        // "ballcolors".
        addText<&GuiBilliardCtrl::drawMode>(t, "drawmode");
        addText<&GuiBilliardCtrl::potSound>(t, "potsound");
        addList<&GuiBilliardCtrl::railSounds>(t, "railsounds");
        addText<&GuiBilliardCtrl::rollSound>(t, "rollsound");
        addText<&GuiBilliardCtrl::rollEndSound>(t, "rollendsound");
        // The script name is just "sounds"; these play for hits away from the rails.
        addList<&GuiBilliardCtrl::collisionSounds>(t, "sounds");
        addFloat<&GuiBilliardCtrl::borderLeft>(t, "tableborderleft");
        addFloat<&GuiBilliardCtrl::borderTop>(t, "tablebordertop");
        addFloat<&GuiBilliardCtrl::borderRight>(t, "tableborderright");
        addFloat<&GuiBilliardCtrl::borderBottom>(t, "tableborderbottom");
        // The text is applied and not kept, so reading gives an empty text.
        t->addProperty(
            "ballcolors", 's', [](TKelnoVar*) -> TString { return TString(); },
            [](TKelnoVar* o, const TString& v) {
                if (GuiBilliardCtrl* c = controlOf(o)) c->setBallColors(v);
            });
        // Reading builds the text anew from where the balls are now, so during playback it differs
        // from what was last written.
        t->addProperty(
            "ballpositions", 's',
            [](TKelnoVar* o) -> TString {
                GuiBilliardCtrl* c = controlOf(o);
                return c ? c->ballPositions() : TString();
            },
            [](TKelnoVar* o, const TString& v) {
                if (GuiBilliardCtrl* c = controlOf(o)) c->setBallPositions(v);
            });
        t->addMethod("findBall", 'o', "i", [](std::span<const TNativeValue> args) -> TNativeValue {
            GuiBilliardCtrl* c = methodControl(args);
            // A missing index, a wrong object and an unknown ball all give a null object.
            return TNativeValue::ofObject(c && args.size() > 1 ? c->findBall(args[1].asInt()) : nullptr);
        });
        t->addMethod("setMoves", 'v', "s", [](std::span<const TNativeValue> args) -> TNativeValue {
            // Without a text argument the current moves and cursor stay untouched.
            if (GuiBilliardCtrl* c = methodControl(args); c && args.size() > 1) c->setMoves(args[1].asText());
            return {};
        });
        t->addMethod("startShoot", 'v', "", [](std::span<const TNativeValue> args) -> TNativeValue {
            // Only sets the flag; the first move frame is played on the next frame pass.
            if (GuiBilliardCtrl* c = methodControl(args)) c->startShoot();
            return {};
        });
        t->addMethod("finishMoves", 'v', "", [](std::span<const TNativeValue> args) -> TNativeValue {
            if (GuiBilliardCtrl* c = methodControl(args)) c->finishMoves();
            return {};
        });
        return t;
    }();
    return instance;
}
