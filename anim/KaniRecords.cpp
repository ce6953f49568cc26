#include "anim/KaniRecords.h"

#include <cmath>
#include <limits>

#include "script/ScriptConversions.h"

namespace {

const char* const kImageKindNames[] = {"normal", "body",    "head", "shield", "sword",
                                       "horse",  "sprites", "pics", "param",  "attr"};

const char* const kActorKindNames[] = {"CHAR", "SPRITE", "SOUND", "TEXT"};

// The common shape of a record: native, its value the object itself.
void makeNative(TKelnoVar* record, TProperties* table) {
    record->objectKind = TKelnoVar::objectNative;
    record->valueKind = TKelnoVar::valueObject;
    record->classTable = table;
    record->textValid = 1;
}

// Index clamped for an insert: 0..count, anything else appends.
int insertIndex(int index, int count) {
    return index >= 0 && index <= count ? index : count;
}

}  // namespace

int32_t kaniImageKindOf(const TString& image) {
    if (image == "BODY") return kaniImageBody;
    if (image == "HEAD") return kaniImageHead;
    if (image == "SHIELD") return kaniImageShield;
    if (image == "SWORD") return kaniImageSword;
    if (image == "HORSE") return kaniImageHorse;
    if (image == "SPRITES") return kaniImageSprites;
    if (image == "PICS") return kaniImagePics;
    if (image.startsWith("PARAM")) return kaniImageParam;
    if (image.startsWith("ATTR")) return kaniImageAttr;
    return kaniImageNormal;
}

TString kaniImageKindName(int32_t kind) {
    return TString(kImageKindNames[kind >= 0 && kind <= 9 ? kind : 0]);
}

int32_t kaniSecondsToTicks(double seconds) {
    const int32_t ticks = scriptNumberToInt(seconds * 20.0);
    return ticks > 0 ? ticks : 1;
}

int32_t kaniAddTicks(int32_t a, int32_t b) {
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
    if (variables) ownVariables()->add(new TKelnoListArrayVar("attachments", &attachments));
}

TKelnoAniSprite::~TKelnoAniSprite() {
    // The "attachments" variable only shows the list and is torn down after it.
    kaniDiscardAll(attachments);
}

void TKelnoAniSprite::setImage(const TString& value) {
    image = value;
    imagetype = kaniImageKindOf(value);
}

void TKelnoAniSprite::setSpriteIndex(int32_t index) {
    spriteindex = index;
    number = index;
    ++indexGeneration;
}

TKelnoSpriteAttachment* TKelnoAniSprite::insertAttachment(int index) {
    auto* attachment = new TKelnoSpriteAttachment;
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

TKelnoAniDirection::TKelnoAniDirection() : TKelnoListArrayVar(TString(), &parts) {}

TKelnoAniDirection::~TKelnoAniDirection() {
    kaniDiscardAll(parts);
}

void TKelnoAniDirection::insertPart(int index, TKelnoAniPart* part) {
    if (!part) return;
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

TKelnoAniStep::TKelnoAniStep() {
    makeNative(this, table());
    if (variables) {
        ownVariables()->add(new TKelnoListArrayVar("spritepos", &spritepos));
        ownVariables()->add(new TKelnoListArrayVar("sounds", &sounds));
    }
}

TKelnoAniStep::~TKelnoAniStep() {
    kaniDiscardAll(spritepos);
    kaniDiscardAll(sounds);
}

TKelnoAniDirection* TKelnoAniStep::addDirection() {
    auto* entry = new TKelnoAniDirection;
    appendDirection(entry);
    return entry;
}

void TKelnoAniStep::appendDirection(TKelnoAniDirection* entry) {
    if (!entry) return;
    kaniAdopt(entry);
    spritepos.add(entry);
}

TKelnoAniDirection* TKelnoAniStep::takeFirstDirection() {
    if (spritepos.isEmpty()) return nullptr;
    auto* entry = static_cast<TKelnoAniDirection*>(spritepos.get(0));
    spritepos.removeAt(0);
    if (entry) entry->unpin();
    return entry;
}

TKelnoAniDirection* TKelnoAniStep::editedDirection(int dir) const {
    if (dir < 0) dir = 0;
    if (dir > 3) dir = 3;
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
        if (param.length() > keyLength && param.charAt(keyLength) == '=' && param.startsWith(key)) {
            params.remove(i);
            return;
        }
    }
}

TKelnoAniActor::~TKelnoAniActor() {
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
