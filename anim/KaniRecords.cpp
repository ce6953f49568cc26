/*
 * Builds, edits and tears down the records of a kani animation, and turns its image words, actor
 * words and times into numbers. Containers pin a record when they take it, then unpin and delete
 * it when they discard it, through kaniAdopt and kaniDiscard. A step starts with its placements in
 * one flat vector plus a vector of entry ends. The first request for a direction or placement
 * object runs makeRecords, which moves those values into owned objects and empties both vectors.
 * After that recordsMade_ sends reads and edits to the objects, and nothing here turns them back
 * into plain values.
 */
#include "anim/KaniRecords.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "script/ScriptConversions.h"

namespace {

// Indexed by the kaniImage constants, so the order here must follow the enum: kind 4 is
// kaniImageSword and reads "sword".
const char* const kImageKindNames[] = {"normal", "body",    "head", "shield", "sword",
                                       "horse",  "sprites", "pics", "param",  "attr"};

// The position is the actor kind that kaniActorKindOf returns; its loop bound of 4 has to change
// with this list.
const char* const kActorKindNames[] = {"CHAR", "SPRITE", "SOUND", "TEXT"};

// The names of the lists records show, one buffer shared by every record (an animation makes
// hundreds of them).
const TString& kAttachmentsName = *new TString("attachments");
// Made with new and not freed, so no static destructor can take the text away from a record that
// is still alive at exit.
const TString& kSpriteposName = *new TString("spritepos");
const TString& kSoundsName = *new TString("sounds");

// The common shape of a record: native, its value the object itself.
void makeNative(TKelnoVar* record, TProperties* table) {
    record->objectKind = TKelnoVar::objectNative;
    record->valueKind = TKelnoVar::valueObject;
    record->classTable = table;
    record->textValid = 1;
}

// Index clamped for an insert: 0..count, anything else appends.
int insertIndex(int index, int count) {
    // With 3 items, index 3 is a plain append, and -1 or 7 also become 3.
    return index >= 0 && index <= count ? index : count;
}

}  // namespace

int32_t kaniImageKindOf(const TString& image) {
    // The seven words down to PICS must match whole, so "BODY1" falls through to normal. PARAM and
    // ATTR match as prefixes, so "PARAM1" gives kaniImageParam.
    if (image == "BODY") return kaniImageBody;
    if (image == "HEAD") return kaniImageHead;
    if (image == "SHIELD") return kaniImageShield;
    if (image == "SWORD") return kaniImageSword;
    if (image == "HORSE") return kaniImageHorse;
    if (image == "SPRITES") return kaniImageSprites;
    if (image == "PICS") return kaniImagePics;
    // Compared in place: a read makes a sprite per SPRITE line.
    if (image.length() >= 5 && std::memcmp(image.text(), "PARAM", 5) == 0) return kaniImageParam;
    // The length test comes first because memcmp reads 4 bytes whatever the text holds.
    if (image.length() >= 4 && std::memcmp(image.text(), "ATTR", 4) == 0) return kaniImageAttr;
    return kaniImageNormal;
}

TString kaniImageKindName(int32_t kind) {
    return TString(kImageKindNames[kind >= 0 && kind <= 9 ? kind : 0]);
}

int32_t kaniSecondsToTicks(double seconds) {
    // 0.25 s gives 5 ticks. 0.01 s gives 0 and is raised to 1, so a converted time lasts at least
    // one tick.
    const int32_t ticks = scriptNumberToInt(seconds * 20.0);
    return ticks > 0 ? ticks : 1;
}

int32_t kaniAddTicks(int32_t a, int32_t b) {
    // Added in 64 bits, where two int32 values cannot overflow, and only then cut to the range:
    // 2147483647 + 5 stays 2147483647.
    const int64_t sum = int64_t(a) + int64_t(b);
    if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(sum);
}

void kaniAdopt(TKelnoVar* record) {
    if (record) record->pin();
}

void kaniDiscard(TKelnoVar* record) {
    if (!record) return;
    // Undoes the pin from kaniAdopt before the delete, so the record must have been adopted and
    // must already be out of its container's list.
    record->unpin();
    delete record;
}

void kaniDiscardAll(TList& list) {
    // Taken out of the list first: a record's destructor must not meet itself in a list it walks.
    for (int i = list.count() - 1; i >= 0; --i) {
        auto* record = static_cast<TKelnoVar*>(list.get(i));
        list.removeAt(i);
        kaniDiscard(record);
    }
    list.clear();
}

// --- attachment ---------------------------------------------------------------------------------

TKelnoSpriteAttachment::TKelnoSpriteAttachment() {
    makeNative(this, table());
}

TKelnoSpriteAttachment::~TKelnoSpriteAttachment() = default;

TKelnoAniSprite* TKelnoSpriteAttachment::getSprite() const {
    // The cast is unchecked. The handle is a public member, so code that sets it without setSprite
    // must still store a TKelnoAniSprite.
    return static_cast<TKelnoAniSprite*>(sprite.get());
}

void TKelnoSpriteAttachment::setSprite(TKelnoAniSprite* value) {
    sprite.set(value);
}

// --- sprite -------------------------------------------------------------------------------------

TKelnoAniSprite::TKelnoAniSprite(int32_t index) : TKelnoVar(TString(index)), spriteindex(index) {
    makeNative(this, table());
    text = name;
    number = index;
    // The variable gets the list's address, not a copy, so attachments added later show up without
    // touching it.
    if (variables) ownVariables()->add(new TKelnoListArrayVar(kAttachmentsName, &attachments));
}

TKelnoAniSprite::~TKelnoAniSprite() {
    // The "attachments" variable only shows the list and is torn down after it.
    kaniDiscardAll(attachments);
}

void TKelnoAniSprite::setImage(const TString& value) {
    image = value;
    // Image and kind change together only here; assigning image directly would leave imagetype at
    // the old word's kind.
    imagetype = kaniImageKindOf(value);
}

void TKelnoAniSprite::setSpriteIndex(int32_t index) {
    spriteindex = index;
    number = index;
    // Moves even when the index is the same as before. Being unsigned it can wrap to 0, so a kept
    // lookup should test for a different value, not a greater one.
    ++indexGeneration;
}

TKelnoSpriteAttachment* TKelnoAniSprite::insertAttachment(int index) {
    auto* attachment = new TKelnoSpriteAttachment;
    // Pinned before it enters the list, so the list at no time holds an unpinned record.
    kaniAdopt(attachment);
    attachments.insert(insertIndex(index, attachments.count()), attachment);
    return attachment;
}

void TKelnoAniSprite::deleteAttachment(int index) {
    if (index < 0 || index >= attachments.count()) return;
    auto* attachment = static_cast<TKelnoVar*>(attachments.get(index));
    attachments.removeAt(index);
    kaniDiscard(attachment);
}

// --- placement and direction entry -------------------------------------------------------------

TKelnoAniPart::TKelnoAniPart() {
    makeNative(this, table());
}

TKelnoAniPart::~TKelnoAniPart() = default;

TKelnoAniSprite* TKelnoAniPart::getSprite() const {
    return static_cast<TKelnoAniSprite*>(sprite.get());
}

void TKelnoAniPart::setSprite(TKelnoAniSprite* value) {
    sprite.set(value);
}

// The base gets the address of parts before parts is constructed, so the base constructor may keep
// the pointer but must not walk the list.
TKelnoAniDirection::TKelnoAniDirection() : TKelnoListArrayVar(TString(), &parts) {}

TKelnoAniDirection::~TKelnoAniDirection() {
    kaniDiscardAll(parts);
}

void TKelnoAniDirection::insertPart(int index, TKelnoAniPart* part) {
    if (!part) return;
    // The entry owns the part from here on and deletes it in deletePart or its destructor. A part
    // still held by another entry would be deleted twice.
    kaniAdopt(part);
    parts.insert(insertIndex(index, parts.count()), part);
}

void TKelnoAniDirection::deletePart(int index) {
    if (index < 0 || index >= parts.count()) return;
    auto* part = static_cast<TKelnoVar*>(parts.get(index));
    parts.removeAt(index);
    kaniDiscard(part);
}

// --- sound and step -----------------------------------------------------------------------------

TKelnoAniSound::TKelnoAniSound() {
    makeNative(this, table());
}

TKelnoAniSound::~TKelnoAniSound() = default;

namespace {

// The step's "spritepos": a script reading it is a script asking for the step's records, so every
// read makes them first (once); the list it shows is then complete.
class KaniDirectionsVar final : public TKelnoListArrayVar {
public:
    KaniDirectionsVar(const TKelnoAniStep* step, TList* list)
        : TKelnoListArrayVar(kSpriteposName, list), step_(step) {}

    // The qualified call bypasses virtual dispatch; a plain readFloat() would land in this
    // override again and recurse without end. Another base virtual that reads the list needs an
    // override of the same form, or it could see spritepos while it is still empty.
    double readFloat() override { return made()->TKelnoListArrayVar::readFloat(); }
    TString readString() override { return made()->TKelnoListArrayVar::readString(); }
    TKelnoVar* readObject() override { return made()->TKelnoListArrayVar::readObject(); }
    int getArraySize() override { return made()->TKelnoListArrayVar::getArraySize(); }
    double getArrayCellFloat(int index) override {
        return made()->TKelnoListArrayVar::getArrayCellFloat(index);
    }
    TString getArrayCellString(int index) override {
        return made()->TKelnoListArrayVar::getArrayCellString(index);
    }
    TKelnoVar* getArrayCellObject(int index) override {
        return made()->TKelnoListArrayVar::getArrayCellObject(index);
    }
    void setArrayCellFloat(int index, double value) override {
        made()->TKelnoListArrayVar::setArrayCellFloat(index, value);
    }
    void setArrayCellString(int index, const TString& value) override {
        made()->TKelnoListArrayVar::setArrayCellString(index, value);
    }
    void setArrayCellObject(int index, TKelnoVar* value) override {
        made()->TKelnoListArrayVar::setArrayCellObject(index, value);
    }
    void deleteArrayCell(int index) override { made()->TKelnoListArrayVar::deleteArrayCell(index); }
    TKelnoVar* insertArrayCellFloat(int index, double value) override {
        return made()->TKelnoListArrayVar::insertArrayCellFloat(index, value);
    }
    TKelnoVar* insertArrayCellString(int index, const TString& value) override {
        return made()->TKelnoListArrayVar::insertArrayCellString(index, value);
    }
    TKelnoVar* insertArrayCellObject(int index, TKelnoVar* value) override {
        return made()->TKelnoListArrayVar::insertArrayCellObject(index, value);
    }

private:
    KaniDirectionsVar* made() {
        // Costs one flag test after the first call, since makeRecords returns at once when the
        // records exist.
        step_->makeRecords();
        return this;
    }

    const TKelnoAniStep* step_;
};

}  // namespace

TKelnoAniStep::TKelnoAniStep() {
    makeNative(this, table());
    if (variables) {
        // Only pointers are stored here, so creating the variable does not make the records.
        ownVariables()->add(new KaniDirectionsVar(this, &spritepos));
        ownVariables()->add(new TKelnoListArrayVar(kSoundsName, &sounds));
    }
}

TKelnoAniStep::~TKelnoAniStep() {
    // A step whose records were not made has nothing in spritepos; its plain values go with the
    // vectors.
    kaniDiscardAll(spritepos);
    kaniDiscardAll(sounds);
}

int TKelnoAniStep::placementCount(int dir) const {
    if (recordsMade_) {
        const TKelnoAniDirection* entry = static_cast<TKelnoAniDirection*>(spritepos.get(dir));
        return entry ? entry->partCount() : 0;
    }
    if (dir < 0 || static_cast<size_t>(dir) >= directionEnds_.size()) return 0;
    // Ends are running totals, so an entry begins where the one before it ends. Ends of 3, 3, 5
    // mean 3, 0 and 2 placements.
    const int32_t begin = dir == 0 ? 0 : directionEnds_[static_cast<size_t>(dir) - 1];
    return directionEnds_[static_cast<size_t>(dir)] - begin;
}

KaniPlacement TKelnoAniStep::placementAt(int dir, int index) const {
    if (recordsMade_) {
        const TKelnoAniDirection* entry = static_cast<TKelnoAniDirection*>(spritepos.get(dir));
        const TKelnoAniPart* part = entry ? entry->partAt(index) : nullptr;
        if (!part) return {};
        return {part->getSprite(), part->param, part->attr, part->dx, part->dy};
    }
    // A dir outside the entries counts 0 placements, so this test turns it away too, before the
    // subscripts below. With ends 3, 3, 5, dir 2 and index 1 read placements_[4].
    if (index < 0 || index >= placementCount(dir)) return {};
    const int32_t begin = dir == 0 ? 0 : directionEnds_[static_cast<size_t>(dir) - 1];
    return placements_[static_cast<size_t>(begin + index)];
}

void TKelnoAniStep::setPlacements(std::span<const KaniPlacement> placements,
                                  std::span<const int32_t> directionEnds) {
    if (recordsMade_) return;
    placements_.assign(placements.begin(), placements.end());
    directionEnds_.assign(directionEnds.begin(), directionEnds.end());
    int32_t previous = 0;
    for (int32_t& end : directionEnds_) {
        // Keeps the ends rising and within the vector, which the slicing elsewhere relies on. With
        // 5 placements, ends 3, 2, 9 become 3, 3, 5.
        end = std::clamp<int32_t>(end, previous, static_cast<int32_t>(placements_.size()));
        previous = end;
    }
}

void TKelnoAniStep::addEmptyDirections(int n) {
    for (int i = 0; i < n; ++i) {
        if (recordsMade_) {
            addDirection();
        } else {
            // An entry that ends where the previous one ends is empty; the first entry of a step
            // ends at 0.
            directionEnds_.push_back(directionEnds_.empty() ? 0 : directionEnds_.back());
        }
    }
}

void TKelnoAniStep::forgetSprite(const TKelnoAniSprite* sprite, bool removePlacements) {
    if (!sprite) return;
    if (recordsMade_) {
        // A record's handle reads null by itself once the sprite is gone.
        if (!removePlacements) return;
        for (int d = 0; d < spritepos.count(); ++d) {
            TKelnoAniDirection* entry = static_cast<TKelnoAniDirection*>(spritepos.get(d));
            if (!entry) continue;
            // Backwards, because deletePart shifts the later parts down and a forward walk would
            // skip one. The sprite must still be alive here, or the handles read null and nothing
            // matches.
            for (int p = entry->partCount() - 1; p >= 0; --p) {
                TKelnoAniPart* part = entry->partAt(p);
                if (part && part->getSprite() == sprite) entry->deletePart(p);
            }
        }
        return;
    }
    if (!removePlacements) {
        for (KaniPlacement& placement : placements_) {
            // Only the pointer is cleared, so indexes and entry ends stay valid.
            if (placement.sprite == sprite) placement.sprite = nullptr;
        }
        return;
    }
    // Compacts in place: kept never passes i, so no unread placement is overwritten. Removing A
    // from A B | A C leaves B | C, and the ends 2, 4 become 1, 2.
    size_t kept = 0;
    size_t begin = 0;
    for (int32_t& end : directionEnds_) {
        for (size_t i = begin; i < static_cast<size_t>(end); ++i) {
            if (placements_[i].sprite != sprite) placements_[kept++] = placements_[i];
        }
        // The old end must be saved as the next entry's start before the line below replaces it
        // with the compacted one.
        begin = static_cast<size_t>(end);
        end = static_cast<int32_t>(kept);
    }
    placements_.resize(kept);
}

void TKelnoAniStep::makeRecords() const {
    if (recordsMade_) return;
    // Set before the loop because appendDirection calls makeRecords itself; with the flag still
    // false that would recurse without end.
    recordsMade_ = true;
    // The records take the place of the plain values; the list object stays the one "spritepos"
    // shows.
    auto* self = const_cast<TKelnoAniStep*>(this);
    size_t begin = 0;
    for (const int32_t end : directionEnds_) {
        auto* entry = new TKelnoAniDirection;
        for (size_t i = begin; i < static_cast<size_t>(end); ++i) {
            const KaniPlacement& placement = placements_[i];
            auto* part = new TKelnoAniPart;
            part->setSprite(placement.sprite);
            part->param = placement.param;
            part->attr = placement.attr;
            part->dx = placement.dx;
            part->dy = placement.dy;
            // -1 lies outside 0..count, so each part is appended and the drawing order is kept.
            entry->insertPart(-1, part);
        }
        begin = static_cast<size_t>(end);
        self->appendDirection(entry);
    }
    // Swapping with an empty temporary gives the memory back, while clear() would keep the
    // capacity.
    std::vector<KaniPlacement>().swap(placements_);
    std::vector<int32_t>().swap(directionEnds_);
}

TKelnoAniDirection* TKelnoAniStep::addDirection() {
    auto* entry = new TKelnoAniDirection;
    appendDirection(entry);
    return entry;
}

void TKelnoAniStep::appendDirection(TKelnoAniDirection* entry) {
    if (!entry) return;
    // Existing plain entries must become records first, or the new entry would land in front of
    // them.
    makeRecords();
    kaniAdopt(entry);
    spritepos.add(entry);
}

TKelnoAniDirection* TKelnoAniStep::takeFirstDirection() {
    makeRecords();
    if (spritepos.isEmpty()) return nullptr;
    auto* entry = static_cast<TKelnoAniDirection*>(spritepos.get(0));
    spritepos.removeAt(0);
    // Reverses the pin from appendDirection. The caller now holds the entry and must hand it to
    // another step or dispose of it; the entry's own parts stay pinned.
    if (entry) entry->unpin();
    return entry;
}

TKelnoAniDirection* TKelnoAniStep::editedDirection(int dir) const {
    // Has to come before the count below: until the records exist spritepos is empty, and every
    // dir would collapse to 0.
    makeRecords();
    if (dir < 0) dir = 0;
    if (dir > 3) dir = 3;
    // A step with a single entry uses it for all directions, so dir 2 edits entry 0.
    if (spritepos.count() < 2) dir = 0;
    return directionAt(dir);
}

void TKelnoAniStep::addSound(TKelnoAniSound* sound) {
    if (!sound) return;
    kaniAdopt(sound);
    sounds.add(sound);
}

TKelnoAniPart* TKelnoAniStep::insertPos(int dir, int index) {
    TKelnoAniDirection* entry = editedDirection(dir);
    // Checked before the part is created, so a failed insert leaves no part without an owner.
    if (!entry) return nullptr;
    auto* part = new TKelnoAniPart;
    entry->insertPart(index, part);
    return part;
}

void TKelnoAniStep::deletePos(int dir, int index) {
    if (TKelnoAniDirection* entry = editedDirection(dir)) entry->deletePart(index);
}

// --- movie records ------------------------------------------------------------------------------

bool TKelnoAniActorFrame::getParam(const TString& key, TString& value) const {
    const int keyLength = key.length();
    for (int i = 0; i < params.count(); ++i) {
        const TString& param = params.at(i);
        // Testing for '=' right after the key keeps "x" from matching "xy=3". "x=12" gives "12",
        // and "x=" counts as found with an empty value. The length test keeps charAt inside the
        // text.
        if (param.length() > keyLength && param.charAt(keyLength) == '=' && param.startsWith(key)) {
            value = param.subString(keyLength + 1);
            return true;
        }
    }
    return false;
}

bool TKelnoAniActorFrame::hasParam(const TString& key) const {
    TString ignored;
    return getParam(key, ignored);
}

void TKelnoAniActorFrame::removeParam(const TString& key) {
    const int keyLength = key.length();
    for (int i = 0; i < params.count(); ++i) {
        const TString& param = params.at(i);
        // The same test as in getParam, so this removes the very parameter getParam would have
        // read; a later duplicate then becomes the visible one.
        if (param.length() > keyLength && param.charAt(keyLength) == '=' && param.startsWith(key)) {
            params.remove(i);
            return;
        }
    }
}

TKelnoAniActor::~TKelnoAniActor() {
    // Frames are not script records and carry no pin, so a plain delete is enough.
    for (int i = 0; i < frames.count(); ++i) delete frameAt(i);
    frames.clear();
}

void TKelnoAniActor::findKeyFrames(int32_t frame, const TString& key, TKelnoAniActorFrame*& previous,
                                   TKelnoAniActorFrame*& next) const {
    previous = nullptr;
    next = nullptr;
    for (int i = 0; i < frames.count(); ++i) {
        TKelnoAniActorFrame* f = frameAt(i);
        if (!f || !f->hasParam(key)) continue;
        // The walk follows list order and does not sort. With keyed frames 0, 10, 20, 30 and frame
        // 15, previous ends at 10 and next stays at 20; a frame numbered exactly 15 would be
        // previous.
        if (f->frame <= frame) {
            previous = f;
        } else if (!next) {
            next = f;
        }
    }
}

int32_t kaniActorKindOf(const TString& word) {
    for (int32_t i = 0; i < 4; ++i) {
        if (word == kActorKindNames[i]) return i;
    }
    return -1;
}
