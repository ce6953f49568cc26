// The NPC model. (Placeholder: its owner fills it.)
#include "actors/TServerNPC.h"

#include "base/THashList.h"

TServerNPC::TServerNPC(int32_t id) : TServerPlayer(id) {
    isNPC = true;
    moveQueue = new TList;
}

TServerNPC::~TServerNPC() {
    delete moveQueue;
}

TString TServerNPC::getLogName() {
    return TServerPlayer::getLogName();
}

void TServerNPC::processEvents() {
    TServerPlayer::processEvents();
}

bool TServerNPC::hasPendingWork() {
    return TServerPlayer::hasPendingWork();
}

void TServerNPC::receiveEvent(const TString& function, const TString& event, TKelnoVar* params) {
    TServerPlayer::receiveEvent(function, event, params);
}

void TServerNPC::receiveEvent(const TString& function, script_event event, TKelnoVar* params) {
    TServerPlayer::receiveEvent(function, event, params);
}

void TServerNPC::receiveEvent(const TString& event) {
    TServerPlayer::receiveEvent(event);
}

void TServerNPC::receiveEvent(script_event event) {
    TServerPlayer::receiveEvent(event);
}

Point2F TServerNPC::getOrderPoint() {
    return TServerPlayer::getOrderPoint();
}

Point2I TServerNPC::getScreenCenter(TKelnoVar* viewer) {
    return TServerPlayer::getScreenCenter(viewer);
}

void TServerNPC::playAnimation() {
    TServerPlayer::playAnimation();
}

void TServerNPC::setActive(bool on) {
    TServerPlayer::setActive(on);
}

bool TServerNPC::isActive() {
    return TServerPlayer::isActive();
}

TString TServerNPC::getIdCode() {
    return TServerPlayer::getIdCode();
}

void TServerNPC::setLevel(TServerLevel*) {}

void TServerNPC::setMapX(int32_t) {}

void TServerNPC::setMapY(int32_t) {}

TServerLevel* TServerNPC::getScriptLevel() {
    return nullptr;
}

Point2I TServerNPC::getPixelSize() {
    return {};
}

Point2F TServerNPC::getTileSize() {
    return {};
}

void TServerNPC::setImage(const TString& name) {
    image = name;
}

void TServerNPC::setVisible(bool value) {
    visible = value;
}

TKelnoVar* TServerNPC::getUniversePlayer(int) {
    return nullptr;
}

TList& npcList() {
    static TList* list = new TList;
    return *list;
}

THashList& npcTable() {
    static THashList* table = new THashList;
    return *table;
}

int32_t findClosingBracket(const TString&) {
    return 0;
}
