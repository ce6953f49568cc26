// TKelnoAni: one loaded kani animation, shared by every object that plays it. It holds the
// sprites, the steps with their direction entries, placements and sounds, the flags and defaults
// of its file, the movie actors, its compiled-script class name and its users.
//
// Life. The animation cache makes one per lower-case name, the ".kani" reader fills it (it
// appends: a re-read clears first), scripts may edit it through "TKelnoAni" and the record
// tables, and it dies when the cache is cleared. It owns its sprites, steps and actors; records
// are pinned while it holds them (see anim/KaniRecords.h), and scripts see the sprite and step
// lists live through the read-only arrays "sprites" and "steps".
//
// Sprite lookups: indexes are not unique; the first sprite in list order with the index wins.
// An index keeps the position of its first sprite, so a lookup is one hash probe, not a walk.
//
// Game thread only.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "anim/KaniRecords.h"
#include "base/TList.h"
#include "base/TString.h"
#include "script/TKelnoVar.h"

class TByteBuffer;
class TProperties;
class TStringList;

// Integer rectangle in pixels relative to the object.
struct KaniBounds {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

class TKelnoAni : public TKelnoVar {
public:
    static constexpr int defaultParamCount = 8;
    static constexpr int defaultAttrCount = 9;
    // Attachment chains deeper than this are cut while bounds are taken: files may hold cycles.
    static constexpr int maxAttachmentDepth = 16;

    // Named and read as the trimmed, lower-case name; cleared.
    explicit TKelnoAni(const TString& aniName);
    ~TKelnoAni() override;
    TString getLogName() override;
    static TProperties* table();

    // Deletes sprites, steps and actors and resets flags and defaults; keeps the name, class
    // name, users, bounds, file path and time, frame count and standard type.
    void clear();

    void setStandardType(int32_t type) { standardType = type; }

    void addUser(void* object);
    void removeUser(void* object);

    // --- sprites ---------------------------------------------------------------------------
    // The first sprite with that index, else null.
    TKelnoAniSprite* getSprite(int32_t index) const;
    // That sprite, made and appended when absent.
    TKelnoAniSprite* addSprite(int32_t index);
    // Appends a sprite (duplicate indexes allowed).
    void appendSprite(TKelnoAniSprite* sprite);
    // Deletes the first sprite with that index and every use of it.
    void deleteSprite(int32_t index);
    int spriteCount() const { return sprites.count(); }
    TKelnoAniSprite* spriteAt(int i) const { return static_cast<TKelnoAniSprite*>(sprites.get(i)); }

    // --- steps ---------------------------------------------------------------------------------
    // A new step (delay 1, one entry when single-direction, else four) at 0..count, else
    // appended.
    TKelnoAniStep* insertStep(int index);
    // Takes a filled step at the end.
    void appendStep(TKelnoAniStep* step);
    // Deletes the step at 0..count-1 unless it is the last one left.
    void deleteStep(int index);
    int stepCount() const { return steps.count(); }
    TKelnoAniStep* stepAt(int i) const { return static_cast<TKelnoAniStep*>(steps.get(i)); }
    // Regroups the steps when the value changes (one entry per step, or four).
    void setSingleDirection(bool value);

    // --- movie ------------------------------------------------------------------------------
    void addActor(TKelnoAniActor* actor) { actors.add(actor); }
    int actorCount() const { return actors.count(); }
    TKelnoAniActor* actorAt(int i) const { return static_cast<TKelnoAniActor*>(actors.get(i)); }

    // The ".kani" reader (anim/KaniReader.h): appends what the lines hold and returns the
    // SCRIPT text; no list gives "" and changes nothing.
    TString loadFromText(const TStringList* lines);
    // The same from a file's bytes, read line by line in place; no buffer gives "".
    TString loadFromBytes(const TByteBuffer* bytes);

    // bounds = the union of every placement's box (with attachments); {0, 0, 48, 48} for a movie
    // or when there is none. Coordinates saturate at the int32 range.
    void computeBounds();

    // Online, while no class name is known: takes the code cached for this animation (its class
    // becomes "kani::" + name) and asks the server for the animation with the CRC-32 of that
    // code, 0 without one (anim/KaniLoader.cpp).
    void loadCachedScript();

    int32_t standardType = 0;
    TList users;  // objects that play this animation, not owned
    TString className;
    KaniBounds bounds;
    TString filePath;
    uint32_t fileTime = 0;
    bool movie = false;
    int32_t frameCount = 100;
    TList sprites;  // TKelnoAniSprite*, file order, owned
    TList steps;    // TKelnoAniStep*, play order, owned
    bool loop = false;
    bool continuous = false;
    bool singledirection = false;
    TString setbackto;
    TString defaultParams[defaultParamCount];
    TString defaultAttrs[defaultAttrCount];
    TString defaultHead;
    TString defaultBody;
    int32_t layerCode = 0;
    bool antialias = false;
    TList actors;  // TKelnoAniActor*, owned

private:
    void rebuildSpriteIndex() const;

    // First position of each index in sprites; rebuilt when stale: after a removal, or when any
    // sprite was renumbered since (TKelnoAniSprite::indexGeneration).
    mutable std::unordered_map<int32_t, int> spriteIndex;
    mutable bool spriteIndexValid = true;
    mutable uint32_t spriteIndexGeneration = 0;
};

// Registers "TKelnoAni" (idempotent).
void registerKelnoAni();
