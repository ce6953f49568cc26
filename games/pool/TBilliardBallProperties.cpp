// The script class "TBilliardBall" on "TKelnoVar": the ball's index (read only), its place,
// motion and spin, and its look. No write repaints the texture.
#include "games/pool/TBilliardBall.h"
#include "script/TProperties.h"

namespace {

// Gives null for a null object and for one of another class. The accessors below test for it, so
// reading such an object yields 0 or false and writing to it changes nothing.
TBilliardBall* ballOf(TKelnoVar* o) {
    return dynamic_cast<TBilliardBall*>(o);
}

// The field is a template argument, so neither lambda has to capture it. Writes are stored as they
// come, without a range check: the renderer skips a ball whose x or y is not finite and resets a
// zAngle it cannot use.
template <float TBilliardBall::*Field>
void addFloat(TProperties* t, const char* name) {
    t->addProperty(
        name, 'f',
        [](TKelnoVar* o) -> float {
            TBilliardBall* b = ballOf(o);
            return b ? b->*Field : 0.0f;
        },
        [](TKelnoVar* o, float v) {
            if (TBilliardBall* b = ballOf(o)) b->*Field = v;
        });
}

}  // namespace

// The initialiser runs at the first call; later calls return the same table.
TProperties* TBilliardBall::table() {
    // Never destroyed: balls may point at it while other statics are torn down.
    static TProperties* const instance = [] {
        auto* t = new TProperties("TBilliardBall", "TKelnoVar");
        t->writesAllowed = 1;
        t->addProperty(
            "ballindex", 'i',
            [](TKelnoVar* o) -> int {
                TBilliardBall* b = ballOf(o);
                return b ? b->ballIndex : 0;
            },
            nullptr);
        addFloat<&TBilliardBall::x>(t, "x");
        addFloat<&TBilliardBall::y>(t, "y");
        addFloat<&TBilliardBall::speed>(t, "speed");
        addFloat<&TBilliardBall::angle>(t, "angle");
        addFloat<&TBilliardBall::topSpin>(t, "topspin");
        addFloat<&TBilliardBall::sideSpin>(t, "sidespin");
        t->addProperty(
            "stripes", 'b',
            [](TKelnoVar* o) -> bool {
                TBilliardBall* b = ballOf(o);
                return b && b->striped;
            },
            [](TKelnoVar* o, bool v) {
                if (TBilliardBall* b = ballOf(o)) b->striped = v;
            });
        // Takes whatever integer is written, but a label is drawn for 1 to 16 alone (hasNumber).
        t->addProperty(
            "number", 'i',
            [](TKelnoVar* o) -> int {
                TBilliardBall* b = ballOf(o);
                return b ? b->number : 0;
            },
            [](TKelnoVar* o, int v) {
                if (TBilliardBall* b = ballOf(o)) b->number = v;
            });
        // Writing goes through setColor so that the colour follows the index. The false picks the
        // standard list, whatever list the ball was coloured from before.
        t->addProperty(
            "colorindex", 'i',
            [](TKelnoVar* o) -> int {
                TBilliardBall* b = ballOf(o);
                return b ? b->colourIndex : 0;
            },
            [](TKelnoVar* o, int v) {
                if (TBilliardBall* b = ballOf(o)) b->setColor(v, false);
            });
        addFloat<&TBilliardBall::zAngle>(t, "zangle");
        return t;
    }();
    return instance;
}
