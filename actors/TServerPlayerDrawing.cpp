// How a player is drawn for a viewing local player: its draw-list entries, the ground effect,
// the hop shadow, the body, the carried object and the labels above the head; the name colours
// of the alignments and the footstep sounds.
//
// This folder lies below the local player: the viewer is reached through the viewer* forwarders
// of client/hooks.h, its frame counter and feature bits through its TServerPlayer fields.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "actors/LocalPlayerRules.h"
#include "actors/TServerNPC.h"
#include "actors/TServerPlayer.h"
#include "actors/TileMeasures.h"
#include "anim/StandardAnimations.h"
#include "anim/TKelnoAni.h"
#include "base/Log.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "client/settings/ClientOptions.h"
#include "level/TServerLevel.h"
#include "net/TClient.h"
#include "net/hooks.h"

namespace {

constexpr int kWhite = 0xFFFFFF;

// The viewer's feature bits that allow each label, and its display option for show-images.
constexpr int32_t kFeatureRatings = 0x8;
constexpr int32_t kFeatureChat = 0x80;
constexpr int32_t kFeatureHitPoints = 0x100;
constexpr int32_t kFeatureNames = 0x200;
constexpr uint32_t kDisplayShowImages = 0x10;

// Built-in sprites.
constexpr int kSpriteCarryShadow = 0;
constexpr int kSpriteGroundStill = 22;     // + stepParity
constexpr int kSpriteGroundRipple = 150;   // + (frame / 2) mod 2
constexpr int kSpriteGroundGrass = 352;    // + stepParity
constexpr int kSpriteGroundFlowing = 354;  // + (frame / 2) mod 2
constexpr int kSpriteHopShadow = 42;
constexpr int kSpriteHitPoints = 139;

// Classic sprite numbers.
constexpr int kLiftPose = 23;
constexpr int kFirstCarryPose = 23;
constexpr int kLastCarryPose = 32;
constexpr int kRidePoseA = 37;
constexpr int kRidePoseB = 38;
constexpr int kSprite39 = 39;

enum Direction { kUp = 0, kLeft = 1, kDown = 2, kRight = 3 };

struct Offset {
    double x;
    double y;
};
// Where a lifted object starts, by direction.
constexpr std::array<Offset, 4> kLiftOffset{{{0, -2}, {-2, 0}, {0, 2}, {2, 0}}};
// How far the lifted object has risen after k frames of the lifting step.
constexpr std::array<double, 5> kLiftCurve{0, 0.9, 1.5, 1.8, 2.0};
// How far below the feet the shadow of a hop lies seen from the side, by 8 - hopPhase.
constexpr std::array<double, 7> kHopSideDrop{1.0, 1.5, 2.0, 2.5, 3.0, 3.0, 3.0};
constexpr int kFirstHopPhase = 2;
constexpr int kLastHopPhase = 8;
constexpr double kHopFrontDrop = 7.0;

// A carried NPC may itself carry something (an NPC is a player underneath); chains from the
// server or scripts may form a cycle, so carried objects are drawn only this deep.
constexpr int kMaxCarryDepth = 8;
int carryDepth = 0;
bool carryDepthLogged = false;

// The mode of the connection (packet 170); 0 offline.
int serverMode() {
    const TClient* client = currentClient();
    return client ? client->clientMode : 0;
}

int normalDirection(int dir) {
    const int d = dir % 4;
    return d < 0 ? d + 4 : d;
}

int32_t viewerFeatures(DrawContext* viewer) {
    TKaniObject* object = viewer->viewerObject();
    return static_cast<int32_t>(enabledFeaturesOf(object));
}

const TString& textPaused() {
    static const TString& text = *new TString("(paused)");
    return text;
}

const TString& textUnknown() {
    static const TString& text = *new TString("unknown");
    return text;
}

}  // namespace

// --- the draw list -------------------------------------------------------------------------------

void TServerPlayer::addDrawObjects(DrawContext* viewer) {
    if (!viewer) return;
    TKaniObject::addDrawObjects(viewer);
    if (!(viewer->displayOptions() & kDisplayShowImages)) return;
    // Huge show-images would make every viewer draw a lot for one player: the ones that fit
    // under the budget are listed, in list order, the others skipped.
    int64_t pixels = 0;
    for (int i = 0; i < showImgs.count(); ++i) {
        auto* showImg = static_cast<TKelnoVar*>(showImgs.get(i));
        auto* drawable = dynamic_cast<TDrawableObject*>(showImg);
        if (!drawable) continue;
        // The display objects give the size; without them every show-image counts as empty.
        const Point2I size = showImages().showImgPixelSize(showImg);
        const int64_t area = static_cast<int64_t>(size.x) * size.y;
        if (pixels + area >= kShowImgPixelBudget) continue;
        pixels += area;
        drawable->addDrawObjects(viewer);
    }
}

// --- painting ------------------------------------------------------------------------------------

void TServerPlayer::draw(DrawContext* viewer) {
    if (!viewer) return;
    // Drawn at the draw position. The fields are set directly, not through setlocalx/setlocaly:
    // a move would carry the passengers along, mark a local player's position for sending and
    // make the draw position follow the restored position, losing it.
    const double x0 = localx;
    const double y0 = localy;
    localx = drawX;
    localy = drawY;
    double rx = localx;
    double ry = localy;
    if (TKaniObject* look = playerLookActor) {
        rx = look->localx;
        ry = look->localy;
    }
    const double columnX = mapX * kLevelTiles;
    const double rowY = mapY * kLevelTiles;
    const double z = getz();

    viewer->setSpriteSheetOverride(TString());

    if (!isCharacterNPC()) {
        if (isLocalPlayer && getHidden() && !carriedNPC && getCarrySprite() < 0 && getHideCountdown() < 0 &&
            getActionState() == ActionState::hidden) {
            setHidden(false);
            netLocalPlayer().setActionState(this, 0);
            setAni(standardAniName(standard_ani::idle));
        }
    } else {
        TKelnoAni* animation = getAni();
        const int kind = animation ? animation->standardType : -1;
        // The hiding kinds hide a character NPC.
        setHidden(kind == standard_type::hiddenstill || kind == standard_type::hidden);
    }

    const bool rulesOff = builtInRulesOff();
    if (rulesOff) {
        if (!getHidden()) drawFrame(viewer);
    } else {
        const int sprite = getSpriteNumber();
        const bool liftPose = sprite == kLiftPose;
        const int animatedDir = getAnimatedDir();

        int effect = -1;
        if (!airborne && level && !(isLocalPlayer && serverMode() != 0)) {
            if (std::fabs(groundProbeX - rx) >= 0.5 || std::fabs(groundProbeY - ry) > 0.5) {
                groundKind = level->getGroundEffect(rx + columnX + 1.5, ry + rowY + 2.0);
                groundProbeX = rx;
                groundProbeY = ry;
            }
            // Every other pair of frames, also for a negative counter.
            const int32_t blink = (viewer->frameCounter() >> 1) & 1;
            switch (groundKind) {
                case 3:
                    effect = kSpriteGroundFlowing + blink;
                    break;
                case 2:
                    effect = kSpriteGroundRipple + blink;
                    break;
                case 1:
                    effect = kSpriteGroundGrass + stepParity;
                    break;
                case 0:
                    effect = kSpriteGroundStill + stepParity;
                    break;
                default:
                    break;
            }
        }

        bool carriedDrawn = false;
        if (!getHidden()) {
            if (liftPose && animatedDir == kUp) {
                drawCarriedObject(viewer);
                carriedDrawn = true;
            }
            if (airborne && hopPhase >= kFirstHopPhase && hopPhase <= kLastHopPhase) {
                double drop = 0;
                if (animatedDir == kDown) {
                    drop = kHopFrontDrop;
                } else if (animatedDir == kLeft || animatedDir == kRight) {
                    drop = kHopSideDrop[static_cast<size_t>(kLastHopPhase - hopPhase)];
                }
                viewer->drawSpriteAt(kSpriteHopShadow, localx + columnX + 1.0,
                                     groundY + rowY - z + 2.0 + drop);
            }
            if (this != viewer->viewerObject()) classicSprite39 = sprite == kSprite39;
            drawFrame(viewer);
        }
        if (effect >= 0) viewer->drawSpriteAt(effect, rx + 0.5 + columnX, ry - z + 2.0 + rowY);
        if (!carriedDrawn) drawCarriedObject(viewer);
    }

    if (!isLocalPlayer) {
        const int32_t features = viewerFeatures(viewer);
        // Where this view shows the player's texts: a change (a text comes, goes or moves) is
        // repainted in the next frame as a whole, so a view that draws only its dirty areas
        // neither cuts a new text at their edge nor keeps an old one.
        RectD labels;
        auto label = [&](const TString& text, double x, double y, int colour, bool deferred) {
            viewer->drawWorldText(text, x, y, colour, deferred);
            const RectD area = viewer->worldTextArea(text, x, y);
            if (!(area.width > 0) || !(area.height > 0)) return;
            if (!(labels.width > 0) || !(labels.height > 0)) {
                labels = area;
                return;
            }
            const double right = std::max(labels.x + labels.width, area.x + area.width);
            const double bottom = std::max(labels.y + labels.height, area.y + area.height);
            labels.x = std::min(labels.x, area.x);
            labels.y = std::min(labels.y, area.y);
            labels.width = right - labels.x;
            labels.height = bottom - labels.y;
        };
        const bool hiddenNow = getHidden();
        const double lx = rx + 1.5 + columnX;
        const double ly = ry - z - 1.0;
        // At most one of rating, hit points and chat, in that order.
        bool labelShown = false;
        if (!isNPC && (viewer->ratingDisplayOn() || ratingShowFrames >= 0) && id > 0 && !rulesOff &&
            (features & kFeatureRatings) && !hiddenNow) {
            TString text(rating);
            text += "/";
            text += ratingDeviation;
            label(text, lx, ly + rowY, kWhite, true);
            if (ratingShowFrames >= 0) --ratingShowFrames;
            labelShown = true;
        }
        if (!labelShown && hpShowFrames > 0 && !hiddenNow && (features & kFeatureHitPoints)) {
            viewer->drawSpriteCentered(kSpriteHitPoints, lx, ly - 0.5 + rowY);
            const double hitPoints = getHP();
            TString text;
            if (std::fabs(hitPoints) < 0.0001) {
                text = "0";
            } else {
                text.appendNumber(hitPoints, 0, -1, false, false);
            }
            label(text, lx, ly + rowY, kWhite, true);
            --hpShowFrames;
            labelShown = true;
        }
        if (!labelShown && !chat.isEmpty() && (features & kFeatureChat)) {
            label(chat, lx, ly + rowY, kWhite, true);
            // Above 60 the chat stays until it is replaced.
            if (chatCountdown <= 60) --chatCountdown;
            if (chatHold >= 0) --chatHold;
            if (chatCountdown <= 0) chat = TString();
        }

        if ((features & kFeatureNames) && !hiddenNow) {
            const int32_t colour = getAlignmentTextColor(getAlignment());
            const bool unknown = nick.isEmpty() && id > 0 && !isNPC;
            const TString& name = unknown ? textUnknown() : nick;
            const ClientOptions& options = clientOptions();
            const bool cut = options.limitNicknames && name.length() > options.nicknameLimit;
            const bool paused = getPaused();
            if (!cut && !paused) {
                if (!name.isEmpty()) label(name, lx, ly + 3.5 + rowY, colour, false);
            } else {
                TString text =
                    cut ? name.subString(0, options.nicknameLimit < 0 ? 0 : options.nicknameLimit) : name;
                if (paused) {
                    if (!text.isEmpty()) text += " ";
                    text += textPaused();
                }
                if (!text.isEmpty()) label(text, lx, ly + 3.5 + rowY, colour, false);
            }
        }

        // The talk mark shows while the talk frames run.
        if (talkFrames > 0) {
            --talkFrames;
            if (!statusimage.isEmpty() && !hiddenNow) {
                viewer->drawWorldImage(statusimage, rx + columnX, ly + 1.5 + rowY, true, 204, 60, 14, 14,
                                       1.0);
            }
        }
        if (labels.x != shownLabels.x || labels.y != shownLabels.y || labels.width != shownLabels.width ||
            labels.height != shownLabels.height) {
            viewer->repaintLevelRectNextFrame(shownLabels);
            viewer->repaintLevelRectNextFrame(labels);
            shownLabels = labels;
        }
    }

    localx = x0;
    localy = y0;
}

void TServerPlayer::drawCarriedObject(DrawContext* viewer) {
    if (!viewer || builtInRulesOff()) return;
    const int sprite = getSpriteNumber();
    const bool carrying = sprite >= kFirstCarryPose && sprite <= kLastCarryPose;
    TKelnoVar* npc = carriedNPC;
    const int32_t carried = getCarrySprite();
    if (!npc && !(carried >= 0 && carrying)) return;

    const double x = localx;
    const double y = localy;
    const double columnX = mapX * kLevelTiles;
    const double rowY = mapY * kLevelTiles;
    double cx = x + 0.5;
    double cy = y - 1.375;
    double sy = y + 1.0;
    const bool liftPose = sprite == kLiftPose;
    if (liftPose) {
        // Lifted during the first four frames of the step, from in front of the player to above.
        int k = 4 - stepTicks;
        if (k < 0) k = 0;
        if (k > 4) k = 4;
        const auto rise = static_cast<size_t>(k);
        const auto fall = static_cast<size_t>(4 - k);
        const int dir = normalDirection(getdir());
        const Offset offset = kLiftOffset[static_cast<size_t>(dir)];
        cx = x + 0.5 + offset.x;
        cy = y + 1.0 + offset.y;
        switch (dir) {
            case kUp:
                sy = cy + kLiftCurve[fall];
                break;
            case kDown:
                sy = cy - kLiftCurve[fall];
                cy = cy + kLiftCurve[rise] - 2.0 - kLiftCurve[fall];
                break;
            case kLeft:
                cx = cx + 2.0 - kLiftCurve[rise];
                sy = cy;
                cy = cy - kLiftCurve[fall];
                break;
            default:
                cx = cx + kLiftCurve[rise] - 2.0;
                sy = cy;
                cy = cy - kLiftCurve[fall];
                break;
        }
    }
    const bool hiddenNow = getHidden();
    // Hidden under what it carries: the object bobs with the steps.
    if (hiddenNow) cy = y + 1.0 - 0.05 * stepParity;
    if (liftPose && !hiddenNow)
        viewer->drawSpriteAt(kSpriteCarryShadow, cx + 0.25 + columnX, sy + 1.25 + rowY);

    if (!npc) {
        if (carried == 65 || carried == 66 || carried == 321) {
            viewer->setSpriteSheetOverride(bombImage1);
        } else if (carried == 347 || carried == 348) {
            viewer->setSpriteSheetOverride(bombImage2);
        }
        viewer->drawSpriteAt(carried, cx + columnX, cy + rowY);
        return;
    }

    auto* carriedPlayer = dynamic_cast<TServerPlayer*>(npc);
    if (!carriedPlayer || carriedPlayer == this) return;
    if (carryDepth >= kMaxCarryDepth) {
        if (!carryDepthLogged)
            logError(TString("carried objects nest too deep to draw: ") + getLogName(), "players");
        carryDepthLogged = true;
        return;
    }
    ++carryDepth;
    if (!carriedPlayer->hasOwnImage()) {
        if (carriedPlayer->isCharacterNPC()) {
            carriedPlayer->setlocalx(cx - 0.5);
            carriedPlayer->setlocaly(cy);
            carriedPlayer->setdir(getdir());
            carriedPlayer->setAni(standardAniName(standard_ani::carried));
            carriedPlayer->drawFrame(viewer);
        }
    } else {
        // Only an NPC has a size of its own here.
        auto* carriedNpc = dynamic_cast<TServerNPC*>(carriedPlayer);
        const Point2F size = carriedNpc ? carriedNpc->getTileSize() : Point2F{};
        carriedPlayer->setlocalx(cx + 1.0 - 0.5 * size.x);
        carriedPlayer->setlocaly(cy + 2.0 - size.y);
        carriedPlayer->draw(viewer);
    }
    --carryDepth;
}

// --- footsteps -----------------------------------------------------------------------------------

void TServerPlayer::playStepSound() {
    if (builtInRulesOff() || !attributesReceived) return;
    TServerLevel* stepLevel = getEffectiveLevel();
    const double px = getlocalx() + mapX * kLevelTiles + 1.5;
    const double py = getlocaly() + mapY * kLevelTiles + 2.0;
    playStepSound(stepLevel && stepLevel->isWaterAt(px, py));
}

void TServerPlayer::playStepSound(bool water) {
    if (builtInRulesOff() || !attributesReceived) return;
    const double px = getlocalx() + mapX * kLevelTiles + 1.5;
    const double py = getlocaly() + mapY * kLevelTiles + 2.0;
    static const TString& waterSound = *new TString("water.wav");
    static const TString& stepsSound = *new TString("steps.wav");
    if (water) {
        if (stepParity == 0) platformShell().playSoundAtPosition(waterSound, px, py);
        return;
    }
    const int sprite = getSpriteNumber();
    if (sprite != kRidePoseA && sprite != kRidePoseB) platformShell().playSoundAtPosition(stepsSound, px, py);
}

// --- alignment colours ---------------------------------------------------------------------------

int32_t getAlignmentColor(int32_t a) {
    int32_t r, g, b;
    if (a < 1) {
        r = 0;
        g = 0;
        b = 64;
    } else if (a <= 26) {
        const int32_t t = (64 * a - 64) / 25;
        const int32_t u = (127 * a - 127) / 25;
        r = 64 - t;
        g = 64 - t;
        b = 128 + u;
    } else if (a <= 49) {
        const int32_t t = (255 * a - 6630) / 24;
        r = t;
        g = t;
        b = 255;
    } else if (a <= 55) {
        r = 255;
        g = 255;
        b = 255;
    } else if (a <= 60) {
        const int32_t t = (127 * a - 6985) / 5;
        r = 255 - t;
        g = 255;
        b = 255 - t;
    } else if (a <= 70) {
        const int32_t t = (127 * a - 7747) / 10;
        const int32_t u = (128 * a - 7808) / 10;
        r = 128 + t;
        g = 255;
        b = 128 - u;
    } else if (a <= 99) {
        const int32_t t = (255 * a - 17850) / 29;
        r = 255;
        g = 255 - t;
        b = 0;
    } else {
        r = 0;
        g = 196;
        b = 224;
    }
    return (r << 16) | (g << 8) | b;
}

int32_t getAlignmentTextColor(int32_t alignment) {
    const int32_t rgb = getAlignmentColor(alignment);
    return ((rgb & 0xff) << 16) | (rgb & 0xff00) | ((rgb >> 16) & 0xff);
}
