// Projectile flight: 500 projectiles, each stepped 100 frames (TProjectile::step: direction,
// move, gravity over the ground, the pitch rule, the local player, the player and NPC searches
// and, for low level flight, the wall test) in the middle level of the local player's 3 x 3
// neighbourhood (BM_ProjectileSteps), against the same flight arithmetic over a plain struct array
// (BM_PlainFlight: direction, move, gravity, a flat ground, the landing and the local player's
// distance). Each run puts every projectile back where it started, so both sides fly the same
// 50000 frames. Goal: at most 3 times the plain flight. The counter "allocs" is the number of
// allocations one frame of 500 steps makes, counted once outside the timed loop: it must be 0.
//
// Measured (medians of 3 repetitions, Release, shared 8-core machine, two runs): 19.5 ms against
// 1.05 ms and 14.5 ms against 1.0 ms, 14 to 19 times, allocs=0.
// BM_PairedProjectileFlight runs both sides in turn under the same load (PairedTiming.h): its
// "ratio" is the figure the goal is read from. Measured that way (taskset -c 6,7, medians of 5):
// 13.9 at first; 12.0 to 12.3 after the NPC search skipped an empty shape tree, the local
// player's level was found with a type test kept per type and a flat level stopped asking for
// the neighbourhood; 11.5 to 12.1 -> 7.0 to 7.5 (each pair in the same minute, two runs, load 25 to 40 on 8
// cores) after a frame reads the ground under its new position once for both heights and the second repaint
// (TLevelObject::HeldGround: four ground reads a frame became two), works out cos and sin only
// when its angle changed, asks its hit tests of one view of the local player, and a ground
// height floors its position without the library call (callgrind: 1,581 instructions a frame
// before the last two changes, most of them in the ground reads). The goal of 3 is not met.
// What is left, and why it stays: the first repaint reads the ground under the old position
// (through the kani object's visible rectangle, whose height it takes), and both repaints ask
// the seams for the local player and its view; each ground read asks three seams (the local
// player's level, the tile corners, the local player again) and the object's order point
// through its virtual coordinates. The ground under the old position cannot be kept from the
// previous frame: between frames scripts run, the local player changes level and heights are
// rewritten, and no notice of that reaches the level code. The plain side reads a flat ground
// from a field and repaints nothing.
// Then the local player is the client's own (a player first in the local players' list, with its table
// of neighbours in use, answered by the player folder's provider) instead of stand-ins, and the level
// code keeps its view of it (the hit tests and each ground read's level of the local player). Base and
// new binary of this bench in turn: 7.58 to 7.92 -> 7.44 to 7.45 (callgrind: 1,714 -> 1,663
// instructions a frame). Of the 1,663, the two repaints take 868 and the held ground 298, both in the
// kani object's drawing and ground code (the visible rectangle, the ground under the order point
// through the corner-height seam, the repaint's local player and the real player's dirty rectangle);
// the level code's part is the corner heights (about 60 a read, two reads a frame), the local player's
// level (about 20 a read) and the player and NPC searches (about 105). The ground under the old position
// still cannot be kept: heights, the player's level and the object change between frames with no notice
// to the level code, and the read that takes it lies in the object's repaint.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "anim/TLevelObject.h"
#include "bench/AllocationCounting.h"
#include "bench/PairedTiming.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "level/TProjectile.h"
#include "level/TServerLevel.h"
#include "level/TTilesLayer.h"
#include "level/TileTypes.h"
#include "player/TPlayer.h"
#include "script/hooks.h"
#include "startup/Startup.h"

namespace {

constexpr int kProjectiles = 500;
constexpr int kFrames = 100;
constexpr double kPi = std::numbers::pi;

// Where a projectile starts: the shot's numbers and its state after the shot's own frame.
struct Start {
    double x, y, z, angle, zangle, speed, gravity;
    double localx = 0, localy = 0, height = 0, zspeed = 0;
};

struct World {
    World() {
        installEngine();
        tilesetType = 0;
        std::mt19937 random(121);
        for (int column = 0; column < 3; ++column) {
            for (int row = 0; row < 3; ++row) {
                auto level = std::make_unique<TServerLevel>("bench.lvl");
                level->mapX = column;
                level->mapY = row;
                int16_t* tiles = level->layerAt(0)->tiles;
                // Ground with a tenth of walls.
                for (int i = 0; i < TServerLevel::kTileCount; ++i) tiles[i] = random() % 10 == 0 ? 2 : 0;
                levels[column][row] = std::move(level);
            }
        }
        // The client's own local player, first in the local players' list, with its table of
        // neighbour levels in use, answered by the player folder's provider as in the game.
        player = std::make_unique<TPlayer>(1);
        player->level = levels[1][1].get();
        player->mapX = 1;
        player->mapY = 1;
        player->localx = 32;
        player->localy = 32;
        for (int column = 0; column < 3; ++column) {
            for (int row = 0; row < 3; ++row)
                player->levelGrid[static_cast<size_t>(column * 3 + row)] = levels[column][row].get();
        }
        player->levelGridSet = true;
        localPlayers().insert(0, player.get());

        // Arcs that neither land nor rise out of sight in 100 frames (rising 0.5 a frame under a
        // gravity of 0.2), and a tenth in level flight above the walls, across the neighbourhood.
        TServerLevel* centre = levels[1][1].get();
        std::uniform_real_distribution<double> anywhere(70, 120);
        std::uniform_real_distribution<double> turn(0, 2 * kPi);
        std::uniform_real_distribution<double> pace(0.55, 1.0);
        for (int i = 0; i < kProjectiles; ++i) {
            Start s{};
            const bool level = i % 10 == 0;
            s.x = level ? 4 : anywhere(random);
            s.y = anywhere(random);
            s.z = level ? 4 : 5;
            s.angle = level ? 0 : turn(random);
            s.speed = level ? 0 : pace(random);
            s.zangle = level ? 0 : std::asin(0.5 / s.speed);
            s.gravity = 0.2;
            TProjectile* p = centre->shoot(s.x, s.y, s.z, s.angle, s.zangle, s.speed, s.gravity, true,
                                           TString(), TString(), TString(), false);
            s.localx = p->getlocalx();
            s.localy = p->getlocaly();
            s.height = p->z;
            s.zspeed = p->zspeed;
            starts.push_back(s);
            projectiles.push_back(p);
        }
    }

    ~World() {
        localPlayers().remove(player.get());
        player->levelGrid.fill(nullptr);
    }

    static World& world();

    std::unique_ptr<TServerLevel> levels[3][3];
    std::unique_ptr<TPlayer> player;
    std::vector<Start> starts;
    std::vector<TProjectile*> projectiles;
};

World& World::world() {
    static World instance;
    return instance;
}

World& world() {
    return World::world();
}

void require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "level_projectiles: %s\n", what);
        std::abort();
    }
}

void resetProjectiles(World& w) {
    for (size_t i = 0; i < w.projectiles.size(); ++i) {
        TProjectile* p = w.projectiles[i];
        const Start& s = w.starts[i];
        p->setlocalx(s.localx);
        p->setlocaly(s.localy);
        p->setz(s.height);
        p->zspeed = s.zspeed;
    }
}

long frameOfSteps(World& w) {
    long ended = 0;
    for (TProjectile* p : w.projectiles) ended += p->step();
    return ended;
}

void BM_ProjectileSteps(benchmark::State& state) {
    World& w = world();
    resetProjectiles(w);
    long ended = 0;
    for (int frame = 0; frame < kFrames; ++frame) ended += frameOfSteps(w);
    require(ended == 0, "a projectile ended: the flights were meant to last 100 frames");
    resetProjectiles(w);
    frameOfSteps(w);
    const size_t before = allocationCount;
    frameOfSteps(w);
    state.counters["allocs"] = static_cast<double>(allocationCount - before);
    for (auto _ : state) {
        resetProjectiles(w);
        for (int frame = 0; frame < kFrames; ++frame) ended += frameOfSteps(w);
        benchmark::DoNotOptimize(ended);
    }
    state.SetItemsProcessed(state.iterations() * kProjectiles * kFrames);
}
BENCHMARK(BM_ProjectileSteps)->Unit(benchmark::kMicrosecond);

// The plain side: the same numbers in a struct array and the same arithmetic, without objects.
struct Plain {
    double x, y, z, zspeed, angle, speed, gravity;
    int mapX, mapY, dir;
    bool horiz;
};

inline bool plainStep(Plain& p, double playerX, double playerY) {
    const double degrees = std::floor(p.angle * 180 / kPi + 0.0001);
    p.dir = degrees >= 45 && degrees <= 134    ? 0
            : degrees >= 135 && degrees <= 224 ? 1
            : degrees >= 225 && degrees <= 314 ? 2
                                               : 3;
    const double length = p.horiz ? 1.0 : p.speed;
    p.x += std::cos(p.angle) * length;
    p.y -= std::sin(p.angle) * length;
    bool ended = false;
    if (!p.horiz) {
        p.zspeed -= p.gravity / 20;
        const double before = p.z;
        p.z = std::max(0.0, before + p.zspeed);
        ended = (p.zspeed < 0 && p.z >= before + p.zspeed + 0.1) || p.z > 170;
    } else {
        p.zspeed = 0;
        const double x = p.x + 1.5;
        const double y = p.y + 2;
        ended = !(x >= -64 && x < 128) || !(y >= -64 && y < 128);
    }
    if (ended) return true;
    const double dx = p.x + 64.0 * p.mapX - playerX;
    const double dy = p.y + 64.0 * p.mapY - playerY;
    return std::abs(dx) < 2 && std::abs(dy) < 2 && p.z >= -1 && p.z <= 3;
}

void BM_PlainFlight(benchmark::State& state) {
    World& w = world();
    std::vector<Plain> plain(w.starts.size());
    auto reset = [&] {
        for (size_t i = 0; i < plain.size(); ++i) {
            const Start& s = w.starts[i];
            const TProjectile* p = w.projectiles[i];
            plain[i] = {s.localx,  s.localy, s.height, s.zspeed, p->angle, p->speed,
                        s.gravity, p->mapX,  p->mapY,  0,        p->horiz};
        }
    };
    long ended = 0;
    for (auto _ : state) {
        reset();
        for (int frame = 0; frame < kFrames; ++frame) {
            for (Plain& p : plain) ended += plainStep(p, 96, 96);
        }
        benchmark::DoNotOptimize(ended);
        benchmark::DoNotOptimize(plain.data());
    }
    state.SetItemsProcessed(state.iterations() * kProjectiles * kFrames);
}
BENCHMARK(BM_PlainFlight)->Unit(benchmark::kMicrosecond);

// The projectiles' flights and the plain flights in turn under the same load: the ratio the goal
// is read from.
void BM_PairedProjectileFlight(benchmark::State& state) {
    World& w = world();
    std::vector<Plain> plain(w.starts.size());
    long ended = 0;
    bench::runPairedRounds(
        state, 1,
        [&] {
            resetProjectiles(w);
            for (int frame = 0; frame < kFrames; ++frame) ended += frameOfSteps(w);
            benchmark::DoNotOptimize(ended);
        },
        [&] {
            for (size_t i = 0; i < plain.size(); ++i) {
                const Start& s = w.starts[i];
                const TProjectile* p = w.projectiles[i];
                plain[i] = {s.localx,  s.localy, s.height, s.zspeed, p->angle, p->speed,
                            s.gravity, p->mapX,  p->mapY,  0,        p->horiz};
            }
            for (int frame = 0; frame < kFrames; ++frame) {
                for (Plain& p : plain) ended += plainStep(p, 96, 96);
            }
            benchmark::DoNotOptimize(ended);
            benchmark::DoNotOptimize(plain.data());
        });
    state.SetItemsProcessed(state.iterations() * kProjectiles * kFrames);
}
BENCHMARK(BM_PairedProjectileFlight)->Unit(benchmark::kMicrosecond);

}  // namespace
