// Projectiles seen from scripts: a kasm program sets the shoot parameters, shoots from a level
// (through the script shot, as the level's "shoot" does) and reads the projectile back through
// the level's "projectiles" and the "TProjectile" table; a weapon of the local player makes an own
// shot; without a script player nothing is shot.
#include <gtest/gtest.h>

#include <string>

#include "anim/TLevelObject.h"
#include "client/SessionState.h"
#include "level/TProjectile.h"
#include "level/TServerLevel.h"
#include "script/ScriptNative.h"
#include "script/TProperties.h"
#include "script/TScriptMachine.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "testing/ScopedSeam.h"
#include "testing/client/ScopedLocalPlayers.h"
#include "testing/script/ForwardingScriptActors.h"
#include "vm/tests/InterpTestSupport.h"

// Everything below is local to this file (the tests build in unity batches).
namespace projectile_script_test {

namespace {

// What the test's script function "testshoot" shoots with: the level, and the player the script
// acts for (set as the running script's player just before the shot).
struct ShotSetup {
    TServerLevel* level = nullptr;
    TKelnoVar* scriptPlayer = nullptr;
};
ShotSetup* setup = nullptr;

// The level's script function "shoot" ("ddddddss") as its table will call it.
TNativeValue testShoot(std::span<const TNativeValue> args) {
    currentPlayer = setup->scriptPlayer;
    scriptShoot(setup->level, args[0].asNumber(), args[1].asNumber(), args[2].asNumber(), args[3].asNumber(),
                args[4].asNumber(), args[5].asNumber(), args[6].asText(), args[7].asText());
    return {};
}

class ProjectileScript : public vm_test::InterpFixture {
protected:
    ProjectileScript() : savedGravity_(gravity) {
        static const bool registered = [] {
            registerProjectiles();
            new TScriptProperty("testshoot", 'v', "ddddddss", testShoot);
            return true;
        }();
        (void)registered;
        setup = &setup_;
        setup_.level = level;
        level->name = TString("lvl");
        world.universe()->addObject(level);
        shooter_.mapX = 1;
        shooter_.mapY = 2;
        gravity = 2.0;
    }
    ~ProjectileScript() override {
        unload();
        currentPlayer = nullptr;
        gravity = savedGravity_;
        shootParamsText() = TString();
        world.universe()->removeObject(level);
        delete level;
    }

    TServerLevel* level = new TServerLevel(TString("scripted.lvl"));
    TLevelObject shooter_{nullptr};
    ShotSetup setup_;
    // The running object (the runner) counts as a weapon; the rest as the world answers.
    struct RunnerIsWeapon : testing_support::ForwardingScriptActors {
        bool isServerWeapon(TKelnoVar* object) override {
            return object && object->name == TString("runner");
        }
    } actors_;
    ScopedSeam<ScriptActors> actorSeam_{actors_};
    // The session's local player: none until a test names one.
    testing_support::ScopedLocalPlayers locals_;
    double savedGravity_;
};

// Pushes the projectile's property onto the stack: lvl.projectiles[0].<name>.
std::string readProperty(const char* name, const char* as) {
    return std::string("name \"lvl\"\nobj\nname \"projectiles\"\nmember\nobj\npushn 0\nelem\nobj\nname \"") +
           name + "\"\nmember\n" + as + "\n";
}

const std::string shootAndRead =
    "mark\npushs \"fire,3\"\nname \"setshootparams\"\ncall\npop\n"
    // Arguments go on the stack last first: aniparams, ani, speed, zangle, angle, z, y, x.
    "mark\npushs \"\"\npushs \"\"\npushn 1\npushn 0\npushn 0\npushn 2\npushn 140\npushn 70\n"
    "name \"testshoot\"\ncall\npop\n" +
    readProperty("x", "num") + readProperty("y", "num") + readProperty("z", "num") +
    readProperty("angle", "num") + readProperty("speed", "num") + readProperty("zspeed", "num") +
    readProperty("horiz", "num") + readProperty("params", "obj") + "pushn 1\nelem\nstr\n" +
    readProperty("fromplayer", "obj") + "pushn 0\nret";

TEST_F(ProjectileScript, AScriptShootsFromALevelAndReadsTheProjectile) {
    // The script acts for the local player.
    setup_.scriptPlayer = &shooter_;
    locals_.set(&shooter_);
    run(shootAndRead);
    for (const auto& m : world.debugMessages()) ADD_FAILURE() << m;
    ASSERT_EQ(level->projectiles.count(), 1);
    auto* p = static_cast<TProjectile*>(level->projectiles.get(0));
    // Local positions count from the script player's map cell.
    EXPECT_EQ(p->mapX, 1);
    EXPECT_EQ(p->mapY, 2);
    EXPECT_DOUBLE_EQ(p->getlocalx(), 7);
    EXPECT_DOUBLE_EQ(p->getlocaly(), 12);
    EXPECT_TRUE(p->hasOwnGravity) << "a script shot takes the default gravity as its own";
    EXPECT_EQ(p->gravity, 2.0);
    EXPECT_TRUE(p->ownShot) << "the local player's weapon shot it";
    const std::vector<std::string> expected = {
        "n:71.000000", "n:140.000000", "n:1.900000", "n:0.000000", "n:1.000000",
        "n:-0.100000", "n:0.000000",   "s:3",        "o:null",     "n:0.000000",
    };
    EXPECT_EQ(stack(), expected);
    EXPECT_EQ(shootParamsText(), TString("fire,3")) << "kept after the shot";
}

TEST_F(ProjectileScript, OnlyTheLocalPlayersWeaponMakesAnOwnShotAndNoPlayerShootsNothing) {
    // The script acts for another player than the local one.
    setup_.scriptPlayer = &shooter_;
    run(shootAndRead);
    ASSERT_EQ(level->projectiles.count(), 1);
    EXPECT_FALSE(static_cast<TProjectile*>(level->projectiles.get(0))->ownShot);

    setup_.scriptPlayer = nullptr;
    run("mark\npushn 1\npushn 1\npushn 0\npushn 0\npushn 0\npushn 1\npushs \"\"\npushs \"\"\n"
        "name \"testshoot\"\ncall\npop\npushn 0\nret");
    EXPECT_EQ(level->projectiles.count(), 1) << "no script player, no shot";
}

}  // namespace

}  // namespace projectile_script_test
