// The records a loaded kani animation is made of: sprites (a rectangle cut out of an image with
// its colour, zoom, rotation and stretch effects and the sprites hanging on it), sprite
// attachments, steps (one frame with a placement list per viewing direction, sounds and a delay),
// placements and sounds; and the movie records (actors and their key frames).
//
// Life and ownership. The script records are native script objects: scripts refer to them,
// never copy them. A container owns its records through a TList and pins each one while it holds
// it, so the collector never takes a record that engine code still walks; scripts see the lists
// live through read-only native array variables ("attachments", "spritepos", "sounds"), which
// never delete what they show. Deleting a container deletes what it owns; a script's reference
// to a deleted record then reads null (its link is cleared).
//
// An attachment or placement names a sprite without owning it, through a weak handle: a sprite
// that scripts moved into another animation's records may die with that animation, and the
// handle then reads null instead of dangling.
//
// A step keeps its placements as plain values (KaniPlacement) until something asks for their
// records: a script reading the step's "spritepos", or engine code taking a direction entry or
// placement object. Only then are the direction entries and placements made, once; from then on
// they are the step's placements, so the same objects are returned each time and their edits are
// what the drawing reads. A file's animation holds thousands of placements that no script ever
// looks at, and an object with its pin record apiece was most of what reading a file cost.
//
// Delays count ticks of 0.05 s and saturate at the int32 range. Game thread only.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/TList.h"
#include "base/TString.h"
#include "base/TStringList.h"
#include "script/TKelnoListArrayVar.h"
#include "script/TKelnoVar.h"
#include "vm/TVarHandle.h"

class TKelnoAniSprite;
class TProperties;

// Image kinds of a sprite (imagetype), in the order of their kind names.
enum : int32_t {
    kaniImageNormal = 0,
    kaniImageBody = 1,
    kaniImageHead = 2,
    kaniImageShield = 3,
    kaniImageSword = 4,
    kaniImageHorse = 5,
    kaniImageSprites = 6,
    kaniImagePics = 7,
    kaniImageParam = 8,
    kaniImageAttr = 9,
};

// The image kind of an image word (case-sensitive; see TKelnoAniSprite::setImage).
int32_t kaniImageKindOf(const TString& image);
// The script name of an image kind ("normal", "body" …); "normal" outside 0..9.
TString kaniImageKindName(int32_t kind);

// Script seconds to ticks of 0.05 s: floor(seconds × 20 + 0.0001), at least 1; NaN gives 1.
int32_t kaniSecondsToTicks(double seconds);
// a + b without wrapping past the int32 range.
int32_t kaniAddTicks(int32_t a, int32_t b);

// Takes a record into a container: pinned while held.
void kaniAdopt(TKelnoVar* record);
// Lets go of a held record and deletes it (null does nothing).
void kaniDiscard(TKelnoVar* record);
// kaniDiscard on every item of the list, then empties it.
void kaniDiscardAll(TList& list);

class TKelnoSpriteAttachment : public TKelnoVar {
public:
    TKelnoSpriteAttachment();
    ~TKelnoSpriteAttachment() override;
    static TProperties* table();

    TKelnoAniSprite* getSprite() const;
    void setSprite(TKelnoAniSprite* value);

    TVarHandle sprite;  // the attached sprite, not owned
    int32_t dx = 0;
    int32_t dy = 0;
    bool behind = false;  // drawn under the sprite it hangs on
};

class TKelnoAniSprite : public TKelnoVar {
public:
    // Named and read as the decimal index, number value the index.
    explicit TKelnoAniSprite(int32_t index);
    ~TKelnoAniSprite() override;
    static TProperties* table();

    // Stores the word unchanged and derives imagetype from it.
    void setImage(const TString& value);
    // Sets spriteindex and the number value; the name and text keep the index it was made with.
    void setSpriteIndex(int32_t index);

    // Attachment edits: insert at 0..count (else appends) and return it; delete at 0..count-1.
    TKelnoSpriteAttachment* insertAttachment(int index);
    void deleteAttachment(int index);
    int attachmentCount() const { return attachments.count(); }
    TKelnoSpriteAttachment* attachmentAt(int index) const {
        return static_cast<TKelnoSpriteAttachment*>(attachments.get(index));
    }

    // Counts renumberings of any sprite, so that index lookups kept by animations know when to
    // look again.
    static inline uint32_t indexGeneration = 0;

    int32_t spriteindex;
    TString description;
    TString image;
    int32_t imagetype = kaniImageNormal;
    int32_t x = 0, y = 0, width = 0, height = 0;
    float red = 1.0f, green = 1.0f, blue = 1.0f, alpha = 1.0f;
    float zoom = 1.0f;
    uint8_t mode = 0;
    float rotation = 0.0f;
    float stretchx = 1.0f, stretchy = 1.0f;
    TList attachments;  // TKelnoSpriteAttachment*, drawing order, owned
};

class TKelnoAniPart : public TKelnoVar {
public:
    TKelnoAniPart();
    ~TKelnoAniPart() override;
    static TProperties* table();

    TKelnoAniSprite* getSprite() const;
    void setSprite(TKelnoAniSprite* value);

    TVarHandle sprite;  // the placed sprite, not owned; none: chosen by param or attr
    int32_t param = -1;
    int32_t attr = -1;
    int32_t dx = 0;
    int32_t dy = 0;
};

// A placement as a plain value, as a step keeps it while no script has asked for its records
// and as the drawing reads it in either form. sprite is a sprite of the step's own animation
// (the animation forgets it in its steps when it deletes it, see TKelnoAni::deleteSprite); null
// when the sprite is chosen by param or attr.
struct KaniPlacement {
    TKelnoAniSprite* sprite = nullptr;
    int32_t param = -1;
    int32_t attr = -1;
    int32_t dx = 0;
    int32_t dy = 0;
};

// One viewing direction of a step: an unnamed read-only native array over its placements, which
// it owns.
class TKelnoAniDirection : public TKelnoListArrayVar {
public:
    TKelnoAniDirection();
    ~TKelnoAniDirection() override;

    // Takes the placement (appended for an index outside 0..count).
    void insertPart(int index, TKelnoAniPart* part);
    void deletePart(int index);
    int partCount() const { return parts.count(); }
    TKelnoAniPart* partAt(int index) const { return static_cast<TKelnoAniPart*>(parts.get(index)); }

    TList parts;  // TKelnoAniPart*, drawing order, owned
};

class TKelnoAniSound : public TKelnoVar {
public:
    TKelnoAniSound();
    ~TKelnoAniSound() override;
    static TProperties* table();

    TString sound;
    double dx = 0;
    double dy = 0;
    int32_t delay = 0;  // tick of the step at which it plays
};

class TKelnoAniStep : public TKelnoVar {
public:
    TKelnoAniStep();
    ~TKelnoAniStep() override;
    static TProperties* table();

    // --- placements without records (the reader, the drawing, bounds) ----------------------
    int directionCount() const {
        return recordsMade_ ? spritepos.count() : static_cast<int>(directionEnds_.size());
    }
    // The placements of direction entry dir (0 for an entry outside 0..count-1), in drawing order.
    int placementCount(int dir) const;
    // Placement index of entry dir; a default placement outside the ranges.
    KaniPlacement placementAt(int dir, int index) const;
    // Replaces the placements by plain values: the entries' placements one after another, and
    // where each entry ends. Only before records were made (otherwise nothing changes); an end
    // outside the placements or below the previous one is cut to fit.
    void setPlacements(std::span<const KaniPlacement> placements, std::span<const int32_t> directionEnds);
    // Appends n empty direction entries.
    void addEmptyDirections(int n);
    // What deleting sprite leaves in this step: its placements go (removePlacements), or they
    // keep their place and read no sprite, as a record's handle to a dead sprite reads.
    void forgetSprite(const TKelnoAniSprite* sprite, bool removePlacements);

    // --- records (scripts and edits) --------------------------------------------------------
    // Makes the direction entries and placement records from the plain values, once.
    void makeRecords() const;
    bool recordsMade() const { return recordsMade_; }

    // A new empty direction entry at the end.
    TKelnoAniDirection* addDirection();
    // Takes an existing entry (from another step) at the end.
    void appendDirection(TKelnoAniDirection* entry);
    // Takes the first entry out without deleting it; null when none.
    TKelnoAniDirection* takeFirstDirection();
    TKelnoAniDirection* directionAt(int index) const {
        makeRecords();
        return static_cast<TKelnoAniDirection*>(spritepos.get(index));
    }
    // The entry the placement edits address: dir clamped to 0..3, and 0 with fewer than two
    // entries; null when there is no such entry.
    TKelnoAniDirection* editedDirection(int dir) const;

    void addSound(TKelnoAniSound* sound);

    // Placement edits: insert returns the new placement, null
    // when the step has no entry to put it in.
    TKelnoAniPart* insertPos(int dir, int index);
    void deletePos(int dir, int index);

    // TKelnoAniDirection*, owned; filled when the records are made (makeRecords), empty before.
    mutable TList spritepos;
    TList sounds;  // TKelnoAniSound*, owned
    int32_t delay = 1;

private:
    // The plain form, emptied when the records are made.
    mutable std::vector<KaniPlacement> placements_;
    mutable std::vector<int32_t> directionEnds_;  // end of each entry's placements in placements_
    mutable bool recordsMade_ = false;
};

// A movie key frame: a frame number and "key=value" parameters in line order.
class TKelnoAniActorFrame {
public:
    explicit TKelnoAniActorFrame(int32_t frameNumber) : frame(frameNumber) {}

    // The rest of the first parameter that begins with key + "="; false when none.
    bool getParam(const TString& key, TString& value) const;
    bool hasParam(const TString& key) const;
    // Removes the first such parameter.
    void removeParam(const TString& key);

    int32_t frame;
    TStringList params;
};

// A movie actor: its kind (0 CHAR, 1 SPRITE, 2 SOUND, 3 TEXT), name and key frames.
class TKelnoAniActor {
public:
    explicit TKelnoAniActor(int32_t actorKind) : kind(actorKind) {}
    ~TKelnoAniActor();
    TKelnoAniActor(const TKelnoAniActor&) = delete;
    TKelnoAniActor& operator=(const TKelnoAniActor&) = delete;

    void addFrame(TKelnoAniActorFrame* frame) { frames.add(frame); }
    int frameCount() const { return frames.count(); }
    TKelnoAniActorFrame* frameAt(int index) const {
        return static_cast<TKelnoAniActorFrame*>(frames.get(index));
    }
    // previous: the last frame numbered ≤ frame that has the key; next: the first numbered above
    // it that has the key; either may be null.
    void findKeyFrames(int32_t frame, const TString& key, TKelnoAniActorFrame*& previous,
                       TKelnoAniActorFrame*& next) const;

    TString name;
    TList frames;  // TKelnoAniActorFrame*, file order, owned
    int32_t kind;
    TList instances;  // actor objects playing this actor, not owned
};

// The actor kind of a kind word ("CHAR" 0 … "TEXT" 3), -1 for any other word.
int32_t kaniActorKindOf(const TString& word);

// Registers the record classes' tables (idempotent).
void registerKaniRecords();
// Registers every kani class: the records and the animation (idempotent).
void registerKaniAnimations();
