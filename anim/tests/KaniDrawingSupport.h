// Support of the kani drawing suites: a viewer whose hooks record what a kani object draws (and,
// when asked, blit it on the current panel with Draw_Image, as the world view does), animations
// made from ".kani" text, and parameters and attributes set directly on an object.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "anim/DrawContext.h"
#include "anim/KaniParams.h"
#include "anim/KaniRecords.h"
#include "anim/TKaniObject.h"
#include "anim/TKelnoAni.h"
#include "base/TStringList.h"
#include "client/hooks.h"
#include "client/tests/ForwardingPlayerWorld.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "graphics/hooks.h"
#include "script/hooks.h"
#include "scriptlib/TTransform2D.h"
#include "testing/PlayerTokens.h"
#include "testing/ScopedSeam.h"
#include "testing/client/ScopedLocalPlayers.h"
#include "testing/graphics/MemoryBitmaps.h"
#include "testing/script/ForwardingScriptActors.h"
#include "vm/hooks.h"

namespace kani_draw {

// One drawWorldImage call with the depths of the drawing stacks at that moment.
struct DrawnImage {
    std::string image;
    double x = 0, y = 0;
    bool world = false;
    int sx = 0, sy = 0, width = 0, height = 0;
    double zoom = 1;
    int transforms = 0;
    int colors = 0;
};

struct DrawnPart {
    std::string image;
    int x = 0, y = 0, sx = 0, sy = 0, width = 0, height = 0;
    TKelnoVar* owner = nullptr;
};

struct DrawnText {
    std::string text;
    double x = 0, y = 0;
    int colour = 0;
    bool deferred = false;
};

// The viewer: world positions are tiles of 16 pixels, the view starts at the panel's origin. The
// drawing takes the player token; the seams give the object back for it, and it is the local
// player scripts see.
struct Viewer {
    TPlayer* const player = testing_support::playerToken(0);
    // The view every drawing is handed (set by ViewerHooks).
    DrawContext* view = nullptr;
    TKaniObject object;
    TKelnoVar level{"level"};
    int frame = 0;
    bool hasLevel = false;
    float ground = 0;
    // How often the ground under a tile was asked for.
    int groundSamples = 0;
    double water = 0;
    uint32_t features = 0;
    Point2I viewSize{480, 320};
    TString tileset;
    // Blit every image on the current panel (the world view's part).
    bool blit = false;
    bool lookGiven = false;
    ShowImages::SpriteLook look;
    std::vector<DrawnImage> images;
    std::vector<DrawnPart> parts;
    std::vector<DrawnText> texts;
    std::vector<TKelnoVar*> listed;
};

inline Viewer*& current() {
    static Viewer* viewer = nullptr;
    return viewer;
}

inline int depth(TList* stack) {
    return stack ? stack->count() : 0;
}

// What the viewer's view answers and draws, recorded.
struct ViewerDrawing final : DrawContext {
    TViewContext viewContext() override {
        TViewContext context;
        context.layerBase = 0;
        context.viewTransform.setIdentity();
        context.viewTransform.scale(16);
        context.viewTransform.identity = false;
        return context;
    }
    TKaniObject* viewerObject() override { return &current()->object; }
    int frameCounter() override { return current()->frame; }
    bool hasLevel() override { return current()->hasLevel; }
    Point2I viewSize() override { return current()->viewSize; }
    void addDrawObject(TDrawableObject* object) override { current()->listed.push_back(object); }
    void drawWorldImage(const TString& image, double x, double y, bool world, int sx, int sy, int width,
                        int height, double zoom) override {
        DrawnImage drawn{image.text(),
                         x,
                         y,
                         world,
                         sx,
                         sy,
                         width,
                         height,
                         zoom,
                         depth(drawingTransformStack()),
                         depth(colorTransformStack())};
        current()->images.push_back(drawn);
        if (!current()->blit) return;
        const double px = world ? x * 16 : x, py = world ? y * 16 : y;
        Draw_Image(image, px - width * (zoom - 1) / 2, py - height * (zoom - 1) / 2, width * zoom,
                   height * zoom, sx, sy, width, height);
    }
    void drawImagePart(const TString& image, int x, int y, int sx, int sy, int width, int height,
                       TKaniObject* owner) override {
        current()->parts.push_back({image.text(), x, y, sx, sy, width, height, owner});
    }
    void drawWorldText(const TString& text, double x, double y, int colour, bool deferred) override {
        current()->texts.push_back({text.text(), x, y, colour, deferred});
    }
};

// The viewer's player is in its level while it has one.
class ViewerLevels : public VmLevels {
public:
    TKelnoVar* levelOf(TKelnoVar* player) override {
        return player == &current()->object && current()->hasLevel ? &current()->level : nullptr;
    }
};

// Installs the viewer's hooks while it lives.
class ViewerHooks {
public:
    explicit ViewerHooks(Viewer& viewer) : localPlayer_(&viewer.object) {
        current() = &viewer;
        viewer.view = &drawing_;
    }
    ~ViewerHooks() { current() = nullptr; }

private:
    ViewerDrawing drawing_;
    // The viewer's ground height and main tileset.
    class ViewerGround final : public ClientLevels {
    public:
        void tileCornerHeights(int, int, float heights[4]) override {
            ++current()->groundSamples;
            for (int i = 0; i < 4; ++i) heights[i] = current()->ground;
        }
        TString mainTilesetImage() override { return current()->tileset; }
    } levels_;
    ScopedSeam<ClientLevels> levelSeam_{levels_};
    // The viewer is the local player.
    struct ViewerWorld final : ForwardingPlayerWorld {
        TPlayer* asLocalPlayer(TKelnoVar* object) override {
            return object && object == &current()->object ? current()->player : nullptr;
        }
        TKaniObject* playerObject(TPlayer* player) override {
            return player && player == current()->player ? &current()->object : nullptr;
        }
    } viewerWorld_;
    ScopedSeam<LocalPlayerWorld> player_{viewerWorld_};
    // The viewer's features; the rest as before.
    struct ViewerFeatures : testing_support::ForwardingScriptActors {
        uint32_t enabledFeatures(TKelnoVar* viewer) override {
            return viewer == &current()->object ? current()->features : 0;
        }
    } actors_;
    ScopedSeam<ScriptActors> actorSeam_{actors_};
    // The viewer is the local player; in a level the ground under objects counts.
    testing_support::ScopedLocalPlayers localPlayer_;
    // The water level is the viewer's.
    struct ViewerWater final : GraphicsSession {
        double getWaterHeight() override { return current()->water; }
    } water_;
    ScopedSeam<GraphicsSession> client_{water_};
    ViewerLevels vmLevels_;
    ScopedSeam<VmLevels> vmLevelSeam_{vmLevels_};
    // The viewer's look stands for a show-image's.
    struct ViewerLooks final : ShowImages {
        bool spriteLook(TKelnoVar*, int, SpriteLook& look) override {
            if (!current()->lookGiven) return false;
            look = current()->look;
            return true;
        }
    } looks_;
    ScopedSeam<ShowImages> display_{looks_};
};

// An animation read from ".kani" lines ("\n" apart).
inline std::unique_ptr<TKelnoAni> makeAni(const char* name, const std::string& text) {
    auto animation = std::make_unique<TKelnoAni>(name);
    TStringList lines;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find('\n', start);
        const std::string line =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        lines.add(TString(line.c_str()));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    animation->loadFromText(&lines);
    return animation;
}

// Kani objects with the parameters and attributes a test gives them. The values are set as the
// parameter code would leave them; the objects, the values and the sub-objects are taken apart
// here, whoever else would own them.
class Objects {
public:
    ~Objects() {
        for (auto& object : objects_) {
            if (object->attributesMade()) {
                if (const TList* elements = object->attributes()->elementObjects()) {
                    for (int i = 0; i < elements->count(); ++i) {
                        if (auto* value =
                                dynamic_cast<TKaniParam*>(static_cast<TKelnoVar*>(elements->get(i)))) {
                            value->subObject = nullptr;
                        }
                    }
                }
            }
            for (int i = 0; i < object->params.count(); ++i) {
                static_cast<TKaniParam*>(object->params.get(i))->subObject = nullptr;
            }
            object->paramObjects.clear();
            object->actorObjects.clear();
            object->scriptNPC = nullptr;
            object->actorRecord = nullptr;
            object->owner = nullptr;
        }
        for (auto& object : objects_) {
            for (TKaniParam* value : ownParams_) object->params.remove(value);
        }
        for (TKaniParam* value : ownParams_) delete value;
        objects_.clear();
    }

    TKaniObject* make(TKelnoAni* animation = nullptr) {
        objects_.push_back(std::make_unique<TKaniObject>());
        TKaniObject* object = objects_.back().get();
        object->setAniObject(animation);
        return object;
    }

    // Parameter n (1 and up), made with those before it.
    TKaniParam* param(TKaniObject* object, int n) {
        while (object->params.count() < n) {
            auto* value = new TKaniParam(object, object->params.count() + 1, false);
            ownParams_.push_back(value);
            object->params.add(value);
        }
        return static_cast<TKaniParam*>(object->params.get(n - 1));
    }

    // Attribute n (1 to 30); the object makes its attribute array on first use and owns it.
    TKaniParam* attribute(TKaniObject* object, int n) {
        return dynamic_cast<TKaniParam*>(
            static_cast<TKelnoVar*>(object->attributes()->elementObjects()->get(n)));
    }

    static void setNumber(TKaniParam* value, double number) {
        value->writeFloat(number);
        value->paramKind = TKaniParam::kindNumber;
        value->imageName = TString();
    }
    static void setImage(TKaniParam* value, const char* image) {
        value->paramKind = TKaniParam::kindImage;
        value->imageName = image;
    }
    static void setAnimation(TKaniParam* value, TKaniObject* sub) {
        value->paramKind = TKaniParam::kindAnimation;
        value->subObject = sub;
    }

private:
    std::vector<std::unique_ptr<TKaniObject>> objects_;
    std::vector<TKaniParam*> ownParams_;
};

}  // namespace kani_draw
