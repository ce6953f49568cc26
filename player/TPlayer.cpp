// Construction, attributes and changed flags. (Placeholder: its owner fills it; until then the
// setters store and the overrides forward to the base.)
#include "player/TPlayer.h"

TPlayer::TPlayer(int32_t playerId) : TServerPlayer(playerId) {
    classTable = table();
    isLocalPlayer = true;
}

TPlayer::~TPlayer() {}

void TPlayer::setPaused(bool value) {
    paused = value;
}

void TPlayer::setlocalx(double value) {
    TServerPlayer::setlocalx(value);
}

void TPlayer::setlocaly(double value) {
    TServerPlayer::setlocaly(value);
}

void TPlayer::setz(double value) {
    TServerPlayer::setz(value);
}

void TPlayer::onNewAnimation() {
    TServerPlayer::onNewAnimation();
}

void TPlayer::onKaniStepChanged() {
    TServerPlayer::onKaniStepChanged();
}

void TPlayer::setdir(int value) {
    TServerPlayer::setdir(value);
}

void TPlayer::onUpdateColors() {
    TServerPlayer::onUpdateColors();
}

void TPlayer::setBodyImage(const TString& name, bool fromServer) {
    TServerPlayer::setBodyImage(name, fromServer);
}

void TPlayer::setHeadImage(const TString& name) {
    TServerPlayer::setHeadImage(name);
}

void TPlayer::setHP(double value) {
    hp = value;
}

void TPlayer::setMaxHP(int32_t value) {
    maxhp = value;
}

void TPlayer::setKelnats(int32_t value) {
    kelnats = value;
}

void TPlayer::setBombsCount(int32_t value) {
    bombs = value;
}

void TPlayer::setArrows(int32_t value) {
    darts = value;
}

void TPlayer::setGlovePower(int32_t value) {
    glovepower = value;
}

void TPlayer::setSwordPower(int32_t value) {
    swordpower = value;
}

void TPlayer::setShieldPower(int32_t value) {
    shieldpower = value;
}

void TPlayer::setAlignment(int32_t value) {
    ap = value;
}

void TPlayer::setMagicPoints(int32_t value) {
    mp = value;
}

void TPlayer::setCarrySprite(int32_t value) {
    carrySprite = value;
}

void TPlayer::markChanged(int attributeId) {
    if (attributeId >= 0 && attributeId < kAttributeCount) changedFlags[static_cast<size_t>(attributeId)] = true;
}

bool TPlayer::isChanged(int attributeId) const {
    return attributeId >= 0 && attributeId < kAttributeCount && changedFlags[static_cast<size_t>(attributeId)];
}

void TPlayer::clearChanged(int attributeId) {
    if (attributeId >= 0 && attributeId < kAttributeCount) changedFlags[static_cast<size_t>(attributeId)] = false;
}

void TPlayer::setActionState(int32_t state) {
    actionState = state;
}

void TPlayer::setCarrying(bool value) {
    carrying = value;
}

void TPlayer::setCarriedNPC(TKelnoVar* npc) {
    carriedNPC = npc;
}

void TPlayer::markOptionsChanged() {}
