// The script class "GuiTennisCtrl" on "GuiControl": the ball, its screen place (read only), the
// images, the court and perspective values, shoot and stop.
#include "games/GuiTennisCtrl.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"
#include "scriptlib/GlobalFunctionArgs.h"

namespace {

using namespace global_args;

// The cast gives null for a null pointer and for an object of another class, so every accessor
// below tests the result: on such an object a read yields zero, false or an empty text, and a
// write or call does nothing.
GuiTennisCtrl* tennisOf(TKelnoVar* o) {
    return dynamic_cast<GuiTennisCtrl*>(o);
}

// The field is a template argument and not a captured value, so each instantiation is an ordinary
// function that can be handed to addProperty as the reader.
template <float GuiTennisCtrl::*Field>
float readFloat(TKelnoVar* o) {
    GuiTennisCtrl* c = tennisOf(o);
    return c ? c->*Field : 0.0f;
}

// The setter only stores. Values that project() reads therefore take effect at the next
// projection, unlike the ball's own coordinates in addBallFloat.
template <float GuiTennisCtrl::*Field>
void addFloat(TProperties* t, const char* name) {
    t->addProperty(name, 'f', readFloat<Field>, [](TKelnoVar* o, float v) {
        if (GuiTennisCtrl* c = tennisOf(o)) c->*Field = v;
    });
}

// The ball's court position: a write moves the drawn ball at once.
template <float GuiTennisCtrl::*Field>
void addBallFloat(TProperties* t, const char* name) {
    t->addProperty(name, 'f', readFloat<Field>, [](TKelnoVar* o, float v) {
        if (GuiTennisCtrl* c = tennisOf(o)) {
            c->*Field = v;
            // This comes after the store because project() works from the fields. A script that
            // writes ballx, bally and ballz in turn projects three times, the first two with a mix
            // of new and old coordinates.
            c->project();
        }
    });
}

template <int32_t GuiTennisCtrl::*Field>
void addInt(TProperties* t, const char* name) {
    t->addProperty(
        name, 'i',
        [](TKelnoVar* o) -> int {
            GuiTennisCtrl* c = tennisOf(o);
            return c ? c->*Field : 0;
        },
        [](TKelnoVar* o, int v) {
            if (GuiTennisCtrl* c = tennisOf(o)) c->*Field = v;
        });
}

template <TString GuiTennisCtrl::*Field>
void addText(TProperties* t, const char* name) {
    t->addProperty(
        name, 's',
        [](TKelnoVar* o) -> TString {
            GuiTennisCtrl* c = tennisOf(o);
            // The text is returned by value, since the fallback for a foreign object is a
            // temporary that a reference would outlive.
            return c ? c->*Field : TString();
        },
        [](TKelnoVar* o, const TString& v) {
            if (GuiTennisCtrl* c = tennisOf(o)) c->*Field = v;
        });
}

// The parent class is given by name only; registerTennis links the two tables through
// resolveParent.
TProperties* makeGuiTennisCtrlTable() {
    auto* t = new TProperties("GuiTennisCtrl", "GuiControl");
    addBallFloat<&GuiTennisCtrl::ballX>(t, "ballx");
    addBallFloat<&GuiTennisCtrl::ballY>(t, "bally");
    addBallFloat<&GuiTennisCtrl::ballZ>(t, "ballz");
    // The count is open to writes and stop() leaves it alone, so a script can set it to whatever
    // its rules need.
    addInt<&GuiTennisCtrl::bounced>(t, "bounced");
    // realx and realy are results of project(), and the next projection would overwrite a written
    // value, so neither gets a setter.
    t->addProperty("realx", 'f', readFloat<&GuiTennisCtrl::realX>, nullptr);
    t->addProperty("realy", 'f', readFloat<&GuiTennisCtrl::realY>, nullptr);
    addInt<&GuiTennisCtrl::side>(t, "side");
    // This one is spelled out because the field is a bool, which none of the templates above
    // accepts.
    t->addProperty(
        "slowdownball", 'b',
        [](TKelnoVar* o) -> bool {
            GuiTennisCtrl* c = tennisOf(o);
            return c && c->slowDown;
        },
        [](TKelnoVar* o, bool v) {
            if (GuiTennisCtrl* c = tennisOf(o)) c->slowDown = v;
        });
    addText<&GuiTennisCtrl::shadowImage>(t, "shadowimage");
    addFloat<&GuiTennisCtrl::shadowAlpha>(t, "shadowalpha");
    addText<&GuiTennisCtrl::ballImage>(t, "ballimage");
    addText<&GuiTennisCtrl::moveEffect>(t, "moveeffect");
    addFloat<&GuiTennisCtrl::courtWidth>(t, "courtwidth");
    addFloat<&GuiTennisCtrl::courtHeight>(t, "courtheight");
    addFloat<&GuiTennisCtrl::screenCenterX>(t, "screencenterx");
    addFloat<&GuiTennisCtrl::screenCenterY>(t, "screencentery");
    addFloat<&GuiTennisCtrl::gravity>(t, "gravity");
    addFloat<&GuiTennisCtrl::bounceFriction>(t, "bouncefriction");
    addFloat<&GuiTennisCtrl::bounceFrictionZ>(t, "bouncefrictionz");
    addFloat<&GuiTennisCtrl::slowDownFactor>(t, "slowdownfactor");
    addFloat<&GuiTennisCtrl::slowDownMax>(t, "slowdownmax");
    addFloat<&GuiTennisCtrl::slowDownServe>(t, "slowdownserve");
    addFloat<&GuiTennisCtrl::stopAtHeight>(t, "stopatheight");
    addFloat<&GuiTennisCtrl::perspectiveXFactor0>(t, "perspectivexfactor0");
    addFloat<&GuiTennisCtrl::perspectiveXFactor1>(t, "perspectivexfactor1");
    addFloat<&GuiTennisCtrl::perspectiveYOffset>(t, "perspectiveyoffset");
    addFloat<&GuiTennisCtrl::perspectiveYFactor0>(t, "perspectiveyfactor0");
    addFloat<&GuiTennisCtrl::perspectiveYFactor1>(t, "perspectiveyfactor1");
    addFloat<&GuiTennisCtrl::perspectiveShadowFactor0>(t, "perspectiveshadowfactor0");
    addFloat<&GuiTennisCtrl::perspectiveShadowFactor1>(t, "perspectiveshadowfactor1");

    // The signature lists only the script's own parameters, while args[0] is the control, so they
    // start at index 1. A call shoot(1, "0,150,40", "0,-6,8", 1) arrives as side 1, the two texts
    // at 2 and 3, and the time factor at 4.
    t->addMethod("shoot", 'v', "issd", [](std::span<const TNativeValue> args) -> TNativeValue {
        if (GuiTennisCtrl* c = tennisOf(object(args, 0)))
            c->shoot(integer(args, 1), text(args, 2), text(args, 3), number(args, 4));
        return {};
    });
    t->addMethod("stop", 'v', "", [](std::span<const TNativeValue> args) -> TNativeValue {
        if (GuiTennisCtrl* c = tennisOf(object(args, 0))) c->stop();
        return {};
    });
    return t;
}

}  // namespace

// The table is built on the first call and shared by all later ones, so its address can be kept.
TProperties* GuiTennisCtrl::table() {
    // Never destroyed: controls may point at it while other statics are torn down.
    static TProperties* const instance = makeGuiTennisCtrlTable();
    return instance;
}

TKelnoVar* createGuiTennisCtrl(const TString& name) {
    return new GuiTennisCtrl(name);
}

// installGames guards this with its own flag. A second call would make another creator for the
// same type name, as nothing here checks for an earlier one; the creator is never deleted here.
void registerTennis() {
    GuiControl::table()->resolveParent();
    GuiTennisCtrl::table()->resolveParent();
    new TObjectCreator("GuiTennisCtrl", createGuiTennisCtrl);
}
