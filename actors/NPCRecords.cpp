// NPC attribute records: the server's (id + 32, value) runs that describe an NPC or a weapon, and
// the step after the server moved an NPC.
//
// The record comes from the server, so every read is bounded by the record's end: a value cut
// short reads its missing characters as code 0 (value -32), a text whose length runs past the
// end takes what is there. The record is parsed in place through a cursor and emptied once at the
// end; a record of moves and looks allocates only for the texts it carries.
#include <cstdlib>
#include <cstring>

#include "actors/RecordReader.h"
#include "actors/TServerNPC.h"
#include "anim/TKelnoAni.h"
#include "base/FileSystem.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "level/TServerLevel.h"
#include "net/TClient.h"
#include "script/ScriptEvent.h"
#include "script/TScriptState.h"

namespace {

using record_reading::numberedImage;
using record_reading::readSwordOrShield;
using record_reading::RecordReader;
using record_reading::setAniFromRecord;
using record_reading::withDefaultExtension;

// Ids 48 to 52 mean nothing for NPCs; like an unknown id they end the record.
constexpr int kLastId = 77;
constexpr int kFirstUnusedId = 48;
constexpr int kLastUnusedId = 52;
constexpr int kCounterFrames = 20;
constexpr int kHpShowFrames = 60;
constexpr int kMaxImagePartPosition = 16000;
constexpr int kMaxImagePartSize = 220;
// Heights as bytes are z + 50; from 221 on the NPC has no height of its own.
constexpr int kHeightOffset = 50;
constexpr double kMinHeight = -50;
constexpr double kMaxHeight = 170;
constexpr script_event kPlayerEntersEvent = static_cast<script_event>(0);

TServerLevel* levelOf(TKelnoVar* object) {
    auto* levelObject = dynamic_cast<TLevelObject*>(object);
    return levelObject ? levelObject->level : nullptr;
}

bool isSparringZoneScript(const TString& script) {
    static const TString& plain = *new TString("sparringzone");
    static const TString& clientSide = *new TString("//#CLIENTSIDE\xC2\xA7sparringzone");
    return script == plain || script == clientSide;
}

const TString& defaultAnimationName() {
    static const TString& name = *new TString("def");
    return name;
}

}  // namespace

void TServerNPC::onServerMove(bool changed) {
    cancelQueuedMoves();
    // In place, with the carry sprite already cleared, the water test could change nothing: a
    // record that moves the NPC along one axis repeats the other, and the level query is the
    // dearest part of a move. Asked first, as every check below only decides whether to test.
    if (!changed && carrySprite == -1) return;
    if (const TClient* client = currentClient(); client && client->freezeIgnored) return;
    TServerLevel* effective = getEffectiveLevel();
    if (!effective) return;
    TKelnoAni* ani = getAni();
    if (ani && ani->name != defaultAnimationName()) return;
    const double worldX = getlocalx() + mapX * 64.0 + 1.5;
    const double worldY = getlocaly() + mapY * 64.0 + 2;
    // The step sound asks about the same spot of the same level: one water test serves both.
    const bool water = effective->isWaterAt(worldX, worldY);
    if (water) setCarrySprite(-1);
    if (changed) playStepSound(water);
}

void TServerNPC::repaint() {
    repaintedSincePlaced = true;
    if (applyingRecord) {
        if (recordRepaintPending) return;
        recordRepaintPending = true;
    }
    TServerPlayer::repaint();
}

void TServerNPC::applyAttributes(TString& record) {
    RecordReader in{reinterpret_cast<const unsigned char*>(record.text()), record.length()};
    bool localRiderMoved = false;
    // The image part moved within the image at the same size: another piece of the picture in the
    // same area, which needs a repaint but no re-placement in the level's trees.
    bool partMovedInPlace = false;
    // A record applied from within another (through a script the record woke) leaves the
    // gathered repaints to the outer one.
    const bool outerRecord = applyingRecord;
    applyingRecord = true;

    while (in.length - in.pos >= 2) {
        const int id = in.byte();
        if (id < 0 || id > kLastId || (id >= kFirstUnusedId && id <= kLastUnusedId)) break;
        switch (id) {
            case 0: {
                static const TString& characterMark = *new TString("#c#");
                const int n = in.byte();
                if (in.charsEqual(n, characterMark)) {
                    in.skip(n);
                    if (!isCharacter) {
                        onDeactivate();
                        isCharacter = true;
                        applyCharacterDefaults();
                        onActivate();
                    }
                    bspPending = true;
                } else {
                    // Servers repeat the image with every look: the same name neither moves nor
                    // repaints the NPC.
                    if (in.charsEqual(n, image)) {
                        in.skip(n);
                    } else {
                        TString name = withDefaultExtension(in.chars(n), ".gif");
                        if (name != image) {
                            image = name;
                            bspPending = true;
                        }
                    }
                    if (visible) setActive(true);
                }
                break;
            }
            case 1:
                // The script itself is not kept: it only tells whether the level is a sparring zone.
                if (isSparringZoneScript(in.longText())) {
                    if (TServerLevel* level = levelOf(localPlayer())) level->isSparringZone = true;
                }
                break;
            case 2:
            case 3:
            case 75:
            case 76: {
                const double value = (id == 2 || id == 3) ? in.halfByte() : in.pixelCoordinate();
                const bool isX = id == 2 || id == 75;
                const double old = isX ? getlocalx() : getlocaly();
                if (isX) {
                    setlocalx(value);
                } else {
                    setlocaly(value);
                }
                onServerMove(value != old);
                break;
            }
            case 4: {
                const double old = getHP();
                setHP(in.halfByte());
                if (const TClient* client = currentClient(); client && client->freezeIgnored) break;
                if (!isCharacter && getHP() != old) {
                    counterKind = CounterKind::hearts;
                    counterValue = getHP();
                    counterFrames = kCounterFrames;
                } else if (isCharacter && getHP() > 0) {
                    hpShowFrames = kHpShowFrames;
                }
                break;
            }
            case 5: {
                const int old = getKelnats();
                setKelnats(in.number3());
                if (getKelnats() != old) {
                    counterKind = CounterKind::kelnats;
                    counterValue = getKelnats();
                    counterFrames = kCounterFrames;
                }
                break;
            }
            case 6: {
                const int old = getArrows();
                setArrows(in.byte());
                if (getArrows() != old) {
                    counterKind = CounterKind::arrows;
                    counterValue = getArrows();
                    counterFrames = kCounterFrames;
                }
                break;
            }
            case 7: {
                const int old = getBombsCount();
                setBombsCount(in.byte());
                if (getBombsCount() != old) {
                    counterKind = CounterKind::bombs;
                    counterValue = getBombsCount();
                    counterFrames = kCounterFrames;
                }
                break;
            }
            case 8:
                setGlovePower(in.byte());
                break;
            case 9:
                in.byte();
                break;
            case 10:
            case 11:
                readSwordOrShield(in, *this, id == 10);
                break;
            case 12: {
                setAniFromRecord(*this, in.text());
                bspPending = true;
                break;
            }
            case 13: {
                const int f = in.byte();
                const bool wasVisible = visible;
                if (f & 2) layer = 1;
                serverVisible = (f & 1) != 0;
                if (f & 4) layer = -1;
                setTimeoutFlag((f & 8) ? 1 : 0);
                male = (f & 64) != 0;
                if ((f & (2 | 4 | 32)) == 0) layer = 0;
                if (!localVisibility && visible != serverVisible) {
                    visible = serverVisible;
                    if (active) {
                        if (visible) {
                            onActivate();
                        } else {
                            onDeactivate();
                        }
                        bspPending = true;
                    }
                }
                if (!wasVisible && visible) setActive(true);
                break;
            }
            case 14: {
                const int f = in.byte();
                serverDontBlock = (f & 1) != 0;
                canBeCarried = (f & 2) != 0;
                canBePulled = (f & 4) != 0;
                canBePushed = (f & 8) != 0;
                if (!localBlocking) dontBlock = serverDontBlock;
                break;
            }
            case 15:
                chat = in.text();
                break;
            case 16:
                hurtDX = (in.code(in.pos) - 64) / 32.0;
                hurtDY = (in.code(in.pos + 1) - 64) / 32.0;
                in.pos += 2;
                break;
            case 17:
                in.number3();
                break;
            case 18: {
                const int s = in.byte();
                const int step = s / 4;
                TKelnoAni* ani = getAni();
                if (ani && ani->name == defaultAnimationName() && step >= 0 && step < ani->stepCount()) {
                    anistep = step;
                    onKaniStepChanged();
                }
                setdir(s % 4);
                break;
            }
            case 19:
                for (int i = 0; i < 5; ++i) setColorValue(i, in.byte());
                break;
            case 20:
                nick = in.text();
                break;
            case 21:
                in.skipText();
                break;
            case 22: {
                const int p = in.byte();
                if (p < 0) {
                    headimg = "head0.png";
                } else if (p < 100) {
                    headimg = numberedImage("head", p);
                } else {
                    headimg = withDefaultExtension(in.chars(p - 100), ".png");
                }
                break;
            }
            case 33: {
                int value = in.byte();
                value = value < 0 ? 0 : value > 100 ? 100 : value;
                setAlignment(value);
                break;
            }
            case 34: {
                auto clamp = [](int v, int top) { return v < 0 ? 0 : v > top ? top : v; };
                const int32_t part[4] = {
                    clamp(in.number2(), kMaxImagePartPosition), clamp(in.number2(), kMaxImagePartPosition),
                    clamp(in.byte(), kMaxImagePartSize), clamp(in.byte(), kMaxImagePartSize)};
                // Servers repeat the part with every look: the same part neither moves nor
                // repaints the NPC.
                if (std::memcmp(part, imagePart, sizeof part) != 0) {
                    // Every area and size of the NPC reads the part's size only, never its place.
                    const bool sameSize = part[2] == imagePart[2] && part[3] == imagePart[3];
                    std::memcpy(imagePart, part, sizeof part);
                    if (sameSize && !isWeapon) {
                        partMovedInPlace = true;
                    } else {
                        bspPending = true;
                    }
                }
                break;
            }
            case 35:
                setBodyImage(withDefaultExtension(in.text(), ".gif"), true);
                break;
            case 41:
            case 42: {
                const int value = in.byte();
                if (id == 41) {
                    setMapX(value);
                } else {
                    setMapY(value);
                }
                // Only a rider needs the local player; plain map cells skip the lookup.
                if (attachedPlayers.count() > 0) {
                    TKelnoVar* const local = localPlayer();
                    if (local && attachedPlayers.indexOf(local) >= 0) localRiderMoved = true;
                }
                break;
            }
            case 43: {
                const int v = in.byte();
                if (v < 221) {
                    setz(v - kHeightOffset);
                    zGiven = true;
                } else {
                    zGiven = false;
                }
                break;
            }
            case 74: {
                const TString classes = in.longText();
                const bool handledBefore = hasEventHandler(kPlayerEntersEvent);
                if (TScriptState* state = createScriptState()) state->setJoinedClasses(classes);
                if (!handledBefore && hasEventHandler(kPlayerEntersEvent)) receiveEvent(kPlayerEntersEvent);
                break;
            }
            case 77: {
                const double value = in.pixelCoordinate();
                if (value >= kMinHeight && value <= kMaxHeight) {
                    setz(value);
                    zGiven = true;
                } else {
                    zGiven = false;
                }
                break;
            }
            default:
                if (id >= 23 && id < 23 + kSaveCells) {
                    const int value = in.byte();
                    if (saveValues) saveValues[id - 23] = value;
                } else if (id >= 36 && id <= 40) {
                    setParamOrAttr(false, true, id - 35, in.text());
                } else if (id >= 44 && id <= 47) {
                    setParamOrAttr(false, true, id - 38, in.text());
                } else if (id >= 53 && id <= 73) {
                    setParamOrAttr(false, true, id - 43, in.text());
                }
                break;
        }
    }
    // Whatever is left (a lone id character, or the rest after an id that ends the record) is
    // dropped with the record.
    record.clear();

    if (localRiderMoved)
        localPlayerWorld().checkMapLevel(localPlayerWorld().asLocalPlayer(localPlayer()), true);
    attributesReceived = true;
    // Whatever asked for a repaint since the last placement may have changed the area (a height,
    // a look): then the moved part re-places the NPC as any change of the image does.
    if (partMovedInPlace && repaintedSincePlaced) bspPending = true;
    const auto placeAfterRecord = [this] {
        updateBSPPosition();
        repaintedSincePlaced = false;
    };
    if (outerRecord) {
        if (bspPending && !isWeapon) {
            placeAfterRecord();
        } else if (partMovedInPlace) {
            TServerPlayer::repaint();
        }
        return;
    }
    applyingRecord = false;
    const bool repaintPending = recordRepaintPending;
    recordRepaintPending = false;
    // Re-placing repaints the area the NPC ends up in; otherwise the gathered repaint does.
    if (bspPending && !isWeapon) {
        placeAfterRecord();
    } else if (repaintPending || partMovedInPlace) {
        TServerPlayer::repaint();
    }
}
