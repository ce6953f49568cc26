// A small world for the draw-list and frame tests: local players, levels, probe drawables that
// write into one event log when they are drawn, and a panel that writes what it is asked into
// the same log, so the order of objects and overlays on screen can be read off one list.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "anim/DrawContext.h"
#include "anim/TDrawableObject.h"
#include "base/hooks.h"
#include "client/SessionState.h"
#include "client/TextMeasure.h"
#include "client/hooks.h"
#include "graphics/DrawingStacks.h"
#include "graphics/TPanelInterface.h"
#include "level/TServerLevel.h"
#include "player/TPlayer.h"

namespace world_drawing_world {

// The frame's events in order: probe draws by name, panel operations as text.
inline std::vector<std::string>& eventLog() {
    static std::vector<std::string> log;
    return log;
}

inline int indexOf(const std::string& event) {
    const auto& log = eventLog();
    auto it = std::find(log.begin(), log.end(), event);
    return it == log.end() ? -1 : static_cast<int>(it - log.begin());
}

// A drawable with a fixed order point and height that adds only itself and logs its name when
// drawn; onDraw runs inside its draw.
class Probe : public TDrawableObject {
public:
    Probe(std::string name, int32_t drawLayer, double x, double y, double height = 0)
        : label(std::move(name)), orderX(x), orderY(y), height(height) {
        layer = drawLayer;
    }
    Point2F getOrderPoint() override {
        return Point2F{static_cast<float>(orderX), static_cast<float>(orderY)};
    }
    double getz() override { return height; }
    Point2I getScreenCenter(DrawContext*) override { return centre; }
    void addDrawObjects(DrawContext* viewer) override {
        if (logAdds) eventLog().push_back("add " + label);
        if (viewer) viewer->addDrawObject(this);
    }
    void draw(DrawContext* viewer) override {
        eventLog().push_back(label);
        if (onDraw) onDraw(viewer);
    }

    std::string label;
    double orderX, orderY, height;
    Point2I centre{0, 0};
    bool logAdds = false;
    std::function<void(DrawContext*)> onDraw;
};

// Writes every operation into the event log; rectangles with the colour effect they were
// drawn under ("rect x,y,w,h r,g,b,a mode").
class LogPanel : public TPanelInterface {
public:
    LogPanel() : TPanelInterface("LOGPANEL") {}
    void drawImage(const TString& name, double, double, double, double, int, int, int, int) override {
        eventLog().push_back(std::string("image ") + name.text());
    }
    void drawLine(double, double, double, double, double) override { eventLog().push_back("line"); }
    void drawRectangle(double x, double y, double w, double h, bool) override {
        float r, g, b, a;
        int mode;
        getColorEffect(r, g, b, a, mode);
        char text[160];
        std::snprintf(text, sizeof text, "rect %g,%g,%g,%g %g,%g,%g,%g %d", x, y, w, h, r, g, b, a, mode);
        eventLog().push_back(text);
    }
    void drawPolygon(int, const float*, int, const TString&, const float*) override {
        eventLog().push_back("polygon");
    }
    void drawPanel(TPanelInterface*, double, double, double, double, int, int, int, int) override {
        eventLog().push_back("panel");
    }
    void drawTexturedPolygon(TPanelInterface*, const float*, int, const double*, const double*,
                             uint8_t) override {
        eventLog().push_back("texturedPolygon");
    }
    void drawText(const TString&, int, const TString&, int, int, const uint8_t* characters, int count, int,
                  const ColorF&, bool, int, int, const ColorF&) override {
        eventLog().push_back(
            "text " + std::string(reinterpret_cast<const char*>(characters), static_cast<size_t>(count)));
    }
    TPanelInterface* createPanel(int, int, int, int) override { return new LogPanel; }
    void setClipRect(double x, double y, double w, double h) override { clip = RectD{x, y, w, h}; }
    RectD getClipRect() const override { return clip; }

    RectD clip{0, 0, 480, 320};
};

class WorldDrawing : public ::testing::Test {
protected:
    WorldDrawing() {
        savedHosted_ = hostState().hostedMode;
        hostState().hostedMode = false;
        savedPlayers_.assign(&localPlayers());
        localPlayers().clear();
        savedPanel_ = currentDrawingPanel();
        setCurrentDrawingPanel(&panel);
        clearTransforms();
        clearColorTransforms();
        savedTint_ = screenEffectColour;
        screenEffectColour = ColorF{0, 0, 0, 0};
        eventLog().clear();
    }

    ~WorldDrawing() override {
        for (auto& level : levels_) {
            // The probes belong to the test, not to the level.
            level->npcs.clear();
            level->players.clear();
            level->projectiles.clear();
        }
        // Out of the local players' list first: a player's destructor walks that list.
        localPlayers().assign(&savedPlayers_);
        for (auto& player : players_) {
            player->setLevel(nullptr);
            player->levelGrid.fill(nullptr);
        }
        players_.clear();
        levels_.clear();
        setCurrentDrawingPanel(savedPanel_);
        clearTransforms();
        clearColorTransforms();
        screenEffectColour = savedTint_;
        hostState().hostedMode = savedHosted_;
        eventLog().clear();
    }

    // A local player with a view rectangle, listed as Game_Draw lists them.
    TPlayer* newPlayer(int x, int y, int width, int height) {
        players_.push_back(std::make_unique<TPlayer>(1));
        TPlayer* player = players_.back().get();
        localPlayers().add(static_cast<TKelnoVar*>(player));
        player->viewX = x;
        player->viewY = y;
        player->viewWidth = width;
        player->viewHeight = height;
        return player;
    }

    // A level the player stands in (the centre of its neighbourhood).
    TServerLevel* enterNewLevel(TPlayer* player) {
        levels_.push_back(std::make_unique<TServerLevel>(TString("frame.kelno")));
        TServerLevel* level = levels_.back().get();
        player->setLevel(level);
        player->levelGrid[4] = level;
        return level;
    }

    Probe* probe(const std::string& name, int32_t layer, double x, double y, double z = 0) {
        probes_.push_back(std::make_unique<Probe>(name, layer, x, y, z));
        return probes_.back().get();
    }

    // The entries of a list by probe name ("?" for anything that is not a probe).
    static std::vector<std::string> names(TList* list) {
        std::vector<std::string> out;
        for (int i = 0; i < list->count(); ++i) {
            auto* probe = dynamic_cast<Probe*>(static_cast<TKelnoVar*>(list->get(i)));
            out.push_back(probe ? probe->label : "?");
        }
        return out;
    }

    static bool lists(TList* list, const void* object) { return list->indexOf(object) >= 0; }

    LogPanel panel;

private:
    // Declared first so they die last: players and levels may still name them.
    std::vector<std::unique_ptr<Probe>> probes_;
    std::vector<std::unique_ptr<TServerLevel>> levels_;
    std::vector<std::unique_ptr<TPlayer>> players_;
    TList savedPlayers_;
    TPanelInterface* savedPanel_ = nullptr;
    ColorF savedTint_;
    bool savedHosted_ = false;
};

}  // namespace world_drawing_world
