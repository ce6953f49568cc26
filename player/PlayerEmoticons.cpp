// The emoticon above the local player (shown by a key, a script or the microphone), the sword
// and shield images with the powers their names give, and the per-frame step of the player's
// own show-images: its weapons' and the emoticon.
#include "anim/TLevelObject.h"
#include "base/FileIndex.h"
#include "base/FileSystem.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "level/TServerLevel.h"
#include "player/TPlayer.h"
#include "player/hooks.h"
#include "script/ScriptEvent.h"

namespace {

constexpr script_event kEmoticonEvent = static_cast<script_event>(9);

// Emoticons whose name begins so are plain images (placed beside the head); the others are
// animations of the "emoticon" kani.
const TString& imageEmoticonPrefix() {
    static const TString& prefix = *new TString("emoticon_z");
    return prefix;
}

// A name that begins with prefix + "1." … prefix + maximum + "." (exactly, case and all): the
// number; 0 for any other name.
int32_t powerOfImageName(const TString& name, const char* prefix, int32_t maximum) {
    const TString start(prefix);
    if (!name.startsWith(start) || name.length() < start.length() + 2) return 0;
    const char digit = name.text()[start.length()];
    if (name.text()[start.length() + 1] != '.' || digit < '1' || digit > '0' + maximum) return 0;
    return digit - '0';
}

}  // namespace

void TPlayer::placeEmoticon() {
    if (!emoticon) return;
    static const TString& kX = *new TString("x");
    static const TString& kY = *new TString("y");
    static const TString& kZ = *new TString("z");
    static const TString& kImage = *new TString("image");
    TLevelObject* anchor = getAttachedTo();
    double ex = anchor ? anchor->getlocalx() : getlocalx();
    double ey = anchor ? anchor->getlocaly() : getlocaly();
    if (emoticon->getMemberString(kImage).indexOf(imageEmoticonPrefix()) >= 0) {
        ex += 2;
        ey -= 5;
    }
    emoticon->setMemberFloat(kX, ex + mapLevelX * TServerLevel::kSize);
    emoticon->setMemberFloat(kY, ey + mapLevelY * TServerLevel::kSize);
    emoticon->setMemberFloat(kZ, getz());
}

void TPlayer::showEmoticon(const TString& name) {
    if (!(getEnabledFeatures() & kFeatureEmoticons)) return;
    if (!emoticon) {
        // Without the display objects there is nothing to show.
        emoticon = playerDisplay().newShowImg(level, this, 0);
        if (!emoticon) return;
    }
    showImages().setShowImgVisible(emoticon, true);
    const TString lower = getLowerFileName(name);
    if (lower.startsWith(imageEmoticonPrefix())) {
        static const TString& kImage = *new TString("image");
        emoticon->setMemberString(kImage, name);
    } else {
        static const TString& kAni = *new TString("ani");
        static const TString& kAnimationPrefix = *new TString("emoticon,");
        emoticon->setMemberString(kAni, kAnimationPrefix + lower);
    }
    placeEmoticon();
    if (auto* drawable = dynamic_cast<TLevelObject*>(emoticon)) {
        // Drawn at the player's height as given, not above the ground under the emoticon.
        drawable->zGiven = true;
    }
    emoticonFrames = kEmoticonFrames;
}

void TPlayer::showMicrophoneEmoticon() {
    static const TString& kMicrophoneImage = *new TString("emoticonmicro.png");
    const TString path = getFullFilePath(kMicrophoneImage, true);
    if (path.isEmpty()) return;
    showEmoticon(path);
    emoticonFrames = kMicrophoneEmoticonFrames;
}

void TPlayer::emoticonKey(char c) {
    if (!(getEnabledFeatures() & kFeatureEmoticons)) return;
    const TString image = getEmoticonFileName(c);
    if (!image.isEmpty()) showEmoticon(image);
    emoticonchar = c;
    triggerEventWithObject(kEmoticonEvent, nullptr);
}

void TPlayer::showLetterEmoticon(char letter) {
    emoticonKey(letter);
}

void TPlayer::setSwordImage(const TString& name) {
    sword = getLowerFileName(name);
    if (const int32_t power = powerOfImageName(name, "sword", 4)) setSwordPower(power);
}

void TPlayer::setShieldImage(const TString& name) {
    shield = getLowerFileName(name);
    if (const int32_t power = powerOfImageName(name, "shield", 3)) setShieldPower(power);
}

void TPlayer::playAnimation() {
    TServerPlayer::playAnimation();
    // Counts are read anew: a show-image's animation may run scripts that change the lists.
    for (int i = 0; weapons && i < weapons->getArraySize(); ++i) {
        auto* weapon = dynamic_cast<TKaniObject*>(weapons->getArrayCellObject(i));
        for (int k = 0; weapon && k < weapon->showImgs.count(); ++k) {
            if (auto* showImg = static_cast<TKelnoVar*>(weapon->showImgs.get(k)))
                showImages().playShowImage(showImg);
        }
    }
    if (emoticon) showImages().playShowImage(emoticon);
}

void TPlayer::deleteWeaponShowImgs() {
    for (int i = 0; weapons && i < weapons->getArraySize(); ++i) {
        auto* weapon = dynamic_cast<TKaniObject*>(weapons->getArrayCellObject(i));
        if (!weapon) continue;
        for (int k = 0; k < weapon->showImgs.count(); ++k) {
            if (auto* showImg = dynamic_cast<TLevelObject*>(weapon->showImgAt(k)))
                playerDisplay().removeShowImgParticles(showImg);
        }
        weapon->deleteAllShowImgs();
    }
}
