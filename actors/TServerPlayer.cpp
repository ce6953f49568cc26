// The player model: construction, the default look and the attribute accessors.
#include "actors/TServerPlayer.h"

#include "anim/NameTables.h"
#include "base/TStringList.h"

TServerPlayer::TServerPlayer(int32_t playerId) : TKaniObject(nullptr) {
    classTable = table();
    isPlayer = true;
    loggedIn = false;
    id = playerId;
    toallMessages = new TStringList();
    attachId = -1;
    setDefaultLook();
}

TServerPlayer::~TServerPlayer() {
    delete toallMessages;
    toallMessages = nullptr;
}

void TServerPlayer::setDefaultLook() {
    setlocalx(30.5);
    setlocaly(30.0);
    frameCounter = 0;
    carriedNPC = nullptr;
    setCarrySprite(-1);
    mapLevel = nullptr;
    airborne = false;
    groundY = getlocaly();
    stepParity = 0;

    groundKind = -1;
    groundProbeX = groundProbeY = 0;
    hopPhase = 4;
    ratingShowFrames = 0;
    rating = 1500;
    ratingDeviation = 350;
    idleTime = 0;
    hpShowFrames = 0;
    chatCountdown = 60;
    isStaff = false;
    chatHold = 0;
    movedFlag = false;
    offViewerMap = offViewerMinimap = true;
    worldMapX = worldMapY = minimapX = minimapY = 0;
    peerSendSequence = 0;
    peerReceiveSequence = -1;
    attributesReceived = false;

    setEnabledFeatures(0xFFFF);
    setDefaultMovement(true);
    setWeaponsEnabled(true);

    mapIcon = nullptr;
    voiceOff = muted = muting = false;
    talkFrames = 0;

    setMaxHP(0);
    setHP(getMaxHP());
    setKelnats(0);
    setBombsCount(0);
    setArrows(0);
    setGlovePower(0);
    setSwordPower(1);
    setShieldPower(1);
    setAlignment(50);
    setMagicPoints(0);
    setPaused(false);
    male = true;
    setDead(false);
    setIsHurt(false);
    setHidden(false);
    setSwordHidden(false);

    udpAddress = udpPort = 0;
    dontConnectLevels = ignored = buddy = ignoring = false;

    language = "English";
    attribute76Value = 1250;
    playerListIcon = 0;
    pmTime = 0;
    external = channel = channelUser = channelOpen = false;
    swordHitStamp = -1;

    sword = "sword1.png";
    shield = "shield1.png";
    headimg = defaultHeadImage();
    setBodyImage(defaultBodyImage(), false);
}

// (Placeholders: the actors' owner replaces these bodies.)
TString TServerPlayer::getLogName() {
    return TString("Player ") + account;
}

void TServerPlayer::setPaused(bool value) {
    paused = value;
}

void TServerPlayer::setlocalx(double value) {
    TKaniObject::setlocalx(value);
    drawX = value;
}

void TServerPlayer::setlocaly(double value) {
    TKaniObject::setlocaly(value);
    drawY = value;
}

TString TServerPlayer::resolveSoundName(const TString& name) {
    return name;
}

void TServerPlayer::onFrame() {
    ++frameCounter;
    TKaniObject::playAnimation();
}

void TServerPlayer::setHeadImage(const TString& name) {
    if (name == headimg) return;
    headimg = name;
    repaint();
}

TString TServerPlayer::getIdCode() {
    const char code[2] = {static_cast<char>((id >> 7) + 32), static_cast<char>((id & 127) + 32)};
    return TString(code, 2);
}

void TServerPlayer::setStandAnimation() {}
void TServerPlayer::updateIdle() {}
int TServerPlayer::getAnimatedDir() {
    return getdir();
}
TServerLevel* TServerPlayer::getEffectiveLevel() {
    return level;
}
void TServerPlayer::detach() {
    attachId = -1;
}
void TServerPlayer::setMuted(bool flag) {
    muted = flag;
}
void TServerPlayer::setNick(const TString& text) {
    nick = text;
}
