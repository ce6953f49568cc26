// Shared support of the sprite shooter's tests, bench and fuzz target: generated ".path" files for
// every path the wave table names, in-memory images for every picture the game shows, and a
// fixture whose control records its sounds, events and file requests as text lines, on a frame
// clock and random seed the test sets.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/FileIndex.h"
#include "base/FileSystem.h"
#include "base/FolderScan.h"
#include "base/MathUtil.h"
#include "base/hooks.h"
#include "client/Accelerometer.h"
#include "games/GuiSpriteCtrl.h"
#include "games/SpriteShooterSprites.h"
#include "games/tests/GameTrace.h"
#include "games/tests/ShooterData.h"
#include "graphics/FrameTime.h"
#include "gui/ClientServices.h"
#include "script/TEventObject.h"
#include "script/TScriptState.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"
#include "testing/TempDir.h"
#include "testing/graphics/MemoryBitmaps.h"
#include "testing/vm/VmTestWorld.h"
#include "vm/TVarHandle.h"

namespace shooter_test {

using game_trace::EventRecorder;
using game_trace::str;
using game_trace::trace;

// Pictures for every image name of the game: simple shapes in distinct colours, each alien frame
// with a nose that points along its direction.
inline void addShooterImages(testing_support::MemoryBitmaps& images) {
    using testing_support::MemoryBitmaps;
    images.add("starvex_background.png", MemoryBitmaps::rgba(496, 314, [](int x, int y) {
                   const bool star = (x * 7 + y * 13) % 97 == 0;
                   return star ? MemoryBitmaps::opaque(0xe0e0ff)
                               : MemoryBitmaps::opaque(0x101830 + (y / 40) * 0x020202);
               }));
    const uint32_t shipColours[] = {0x40c0ff, 0x40ffc0, 0xffc040};
    for (int i = 0; i < 3; ++i)
        images.add("starvex_ship" + std::to_string(i) + ".png",
                   MemoryBitmaps::rgba(32, 32, [colour = shipColours[i]](int x, int y) {
                       return std::abs(x - 16) * 2 <= y ? MemoryBitmaps::opaque(colour) : 0u;
                   }));
    images.add("starvex_shield.png", MemoryBitmaps::rgba(44, 44, [](int x, int y) {
                   const int d = (x - 22) * (x - 22) + (y - 22) * (y - 22);
                   return d <= 21 * 21 && d >= 18 * 18 ? 0x60a0ff90u : 0u;
               }));
    for (int type = 0; type < 2; ++type)
        for (int frame = 0; frame < 24; ++frame) {
            const double a = frame * 2 * 3.14159265358979 / 24;
            const uint32_t colour = type == 0 ? 0x60ff60 : 0xff60ff;
            images.add("starvex_alien" + std::to_string(type) + "_" + std::to_string(frame) + ".png",
                       MemoryBitmaps::rgba(24, 24, [a, colour](int x, int y) {
                           const double dx = x - 11.5, dy = y - 11.5;
                           const double along = dx * std::cos(a) - dy * std::sin(a);
                           const double across = dx * std::sin(a) + dy * std::cos(a);
                           if (dx * dx + dy * dy <= 64) return MemoryBitmaps::opaque(colour);
                           return along > 0 && along < 12 && std::fabs(across) < 2
                                      ? MemoryBitmaps::opaque(0xffffff)
                                      : 0u;
                       }));
        }
    images.add("starvex_alien4.png", MemoryBitmaps::rgba(64, 48, [](int x, int y) {
                   const double dx = (x - 32) / 32.0, dy = (y - 24) / 24.0;
                   return dx * dx + dy * dy <= 1 ? MemoryBitmaps::opaque(0xff4040) : 0u;
               }));
    images.add("starvex_shot0.png", MemoryBitmaps::solid(4, 12, MemoryBitmaps::opaque(0xffff80)));
    images.add("starvex_shot0_enemy.png", MemoryBitmaps::solid(6, 6, MemoryBitmaps::opaque(0xff8000)));
    images.add("starvex_shotfx.png", MemoryBitmaps::solid(12, 12, 0xffffff80u));
    for (int size = 0; size < 2; ++size)
        for (int frame = 0; frame < 14; ++frame) {
            const int side = (size == 0 ? 24 : 56);
            const double radius = side / 2.0 * (frame + 2) / 15.0;
            images.add("starvex_explosion" + std::to_string(size) + "_" + std::to_string(frame) + ".png",
                       MemoryBitmaps::rgba(side, side, [side, radius](int x, int y) {
                           const double dx = x - side / 2.0, dy = y - side / 2.0;
                           return dx * dx + dy * dy <= radius * radius ? MemoryBitmaps::opaque(0xffa020) : 0u;
                       }));
        }
    images.add("starvex_hp0.png", MemoryBitmaps::solid(12, 12, MemoryBitmaps::opaque(0x30e030)));
    images.add("starvex_hp1.png", MemoryBitmaps::solid(12, 12, MemoryBitmaps::opaque(0x505050)));
    images.add("starvex_gameover.png", MemoryBitmaps::rgba(200, 60, [](int x, int y) {
                   return (x / 10 + y / 10) % 2 ? MemoryBitmaps::opaque(0xff2020)
                                                : MemoryBitmaps::opaque(0xffffff);
               }));
}

// The shooter plays its waves' sounds unpanned too.
class RecordingSounds : public game_trace::RecordingPannedSounds {
public:
    void playSound(const TString& name) override { trace().push_back("sound " + str(name)); }
};

class RecordingServer : public GameServer {
public:
    void requestFile(const TString& name) override { trace().push_back("request " + str(name)); }
};

// A control of width × height on a frame clock at 100 s with the random seed 12345, lying flat,
// its paths indexed (except those named in `withheld`, which are requested and arrive when the
// test calls arrive).
class ShooterFixture : public ::testing::Test {
public:
    explicit ShooterFixture(int width = 480, int height = 320, std::vector<std::string> withheld = {})
        : width_(width), height_(height), withheld_(std::move(withheld)) {
        setDataFolders(TString(dir.file("data").c_str()), TString(dir.file("user").c_str()));
        createFoldersForFile(TString(dir.file("user/x").c_str()));
        addShooterImages(images);
        restart();
    }

    // A fresh start: the trace, clock, seed and tilt as at first, the index without the withheld
    // paths, and a new control in place of the old one.
    void restart() {
        if (GuiSpriteCtrl* c = game()) delete c;
        trace().clear();
        randomSeed = 12345;
        frameTime = 100.0;
        shell::resetAccelerometer();
        shell::setAccelerator(0, 0, -1);
        clearFileIndex();
        for (const auto& [name, content] : shooterPaths()) {
            bool held = false;
            for (const std::string& w : withheld_) held = held || w == name;
            if (!held) registerFileByPath(TString(dir.write("user/paths/" + name, content).c_str()));
        }
        control = new GuiSpriteCtrl(TString("shooter"));
        control->bounds = {0, 0, width_, height_};
        control->clientBounds = {0, 0, width_, height_};
        control->createScriptState();
        delete control->scriptState->eventObject;
        recorder = new EventRecorder;
        control->scriptState->eventObject = recorder;
        control->removeFromActiveList();
        handle.set(control);
    }
    ~ShooterFixture() override {
        if (GuiSpriteCtrl* c = game()) delete c;
        clearFileIndex();
        shell::resetAccelerometer();
    }

    GuiSpriteCtrl* game() const { return static_cast<GuiSpriteCtrl*>(handle.get()); }

    // Puts a path file into the index; with announce the control hears that it arrived.
    void arrive(const std::string& name, bool announce) {
        registerFileByPath(TString(dir.write("user/paths/" + name, shooterPaths().at(name)).c_str()));
        if (announce) control->onFileDownloaded(TString(name.c_str()));
    }

    // One frame of `seconds` on the frame clock.
    void frame(double seconds = 0.05) {
        frameTime += seconds;
        control->onPreRender();
    }

    std::vector<std::string> lines(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const std::string& line : trace())
            if (line.rfind(prefix, 0) == 0) found.push_back(line);
        return found;
    }

    template <class Sprite>
    std::vector<Sprite*> spritesOf() const {
        std::vector<Sprite*> found;
        for (int32_t i = 0; i < control->slotCount(); ++i)
            if (auto* s = dynamic_cast<Sprite*>(control->slot(i))) found.push_back(s);
        return found;
    }

    ScopedValue<uint32_t> seed_{randomSeed};
    ScopedValue<double> clock_{frameTime};
    ScopedValue<HostState> host_{hostState()};
    testing_support::TempDir dir;
    testing_support::VmTestWorld world;
    testing_support::MemoryBitmaps images;
    RecordingSounds sounds;
    ScopedSeam<PlatformShell> soundSeam{sounds};
    RecordingServer server;
    ScopedSeam<GameServer> serverSeam{server};
    GuiSpriteCtrl* control = nullptr;
    EventRecorder* recorder = nullptr;
    TVarHandle handle;

private:
    int width_;
    int height_;
    std::vector<std::string> withheld_;
};

}  // namespace shooter_test
