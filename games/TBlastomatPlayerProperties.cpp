// The script class "TBlastomatPlayer" on "TKelnoVar": every field, read and written.
#include "games/TBlastomatPlayer.h"
#include "script/TProperties.h"

namespace {

TBlastomatPlayer* playerOf(TKelnoVar* o) {
    return dynamic_cast<TBlastomatPlayer*>(o);
}

// One property per field: another class reads 0 and takes nothing (joined objects can reach a
// table).
#define BLASTOMAT_PLAYER_FIELD(name, letter, type)                  \
    t->addProperty(                                                 \
        #name, letter,                                              \
        [](TKelnoVar* o) -> type {                                  \
            TBlastomatPlayer* p = playerOf(o);                      \
            return p ? p->name : type{};                            \
        },                                                          \
        [](TKelnoVar* o, type value) {                              \
            if (TBlastomatPlayer* p = playerOf(o)) p->name = value; \
        })

TProperties* makeTBlastomatPlayerTable() {
    auto* t = new TProperties("TBlastomatPlayer", "TKelnoVar");
    BLASTOMAT_PLAYER_FIELD(playerindex, 'i', int);
    BLASTOMAT_PLAYER_FIELD(x, 'f', float);
    BLASTOMAT_PLAYER_FIELD(y, 'f', float);
    BLASTOMAT_PLAYER_FIELD(dir, 'i', int);
    BLASTOMAT_PLAYER_FIELD(sprite, 'i', int);
    BLASTOMAT_PLAYER_FIELD(sickness, 'i', int);
    BLASTOMAT_PLAYER_FIELD(dead, 'b', bool);
    BLASTOMAT_PLAYER_FIELD(kamikaze, 'b', bool);
    BLASTOMAT_PLAYER_FIELD(kick, 'b', bool);
    BLASTOMAT_PLAYER_FIELD(kicking, 'b', bool);
    BLASTOMAT_PLAYER_FIELD(walksoundtime, 'd', double);
    return t;
}

#undef BLASTOMAT_PLAYER_FIELD

}  // namespace

TProperties* TBlastomatPlayer::table() {
    // Never destroyed: players may point at it while other statics are torn down.
    static TProperties* const instance = makeTBlastomatPlayerTable();
    return instance;
}
