// The client variables' writes and their reports to the server.
#include "player/TKelnoClientVar.h"

#include <cstdint>

#include "base/Log.h"
#include "base/hooks.h"
#include "net/TClient.h"
#include "net/Wire.h"

namespace {

// The server's copy takes every value; what reads as nothing is reported as deleted instead.
bool reportsAsDeleted(const TString& value) {
    return value.isEmpty() || value == "0";
}

// A packet is its id, its data and a line feed, and a frame's payload larger than the connection
// accepts is refused at the other end: such a report is dropped whole rather than cut, since a cut
// value would be a different value.
bool fitsInPacket(const TString& data) {
    // The 2 counts the id and the line feed. The length is widened first, so the sum cannot
    // overflow an int.
    return int64_t{data.length()} + 2 <= wire::maxInflatedPayload;
}

bool inCells(TKelnoVar* var, int index) {
    return index >= 0 && index < var->getArraySize();
}

}  // namespace

TKelnoClientVar::TKelnoClientVar(const TString& name) : TKelnoVar(name) {}

TKelnoClientVar::~TKelnoClientVar() = default;

TKelnoVar* TKelnoClientVar::createVar(const TString& name) {
    THashList* table = ownVariables();
    if (!table) return nullptr;
    auto* var = new TKelnoClientVar(name);
    // The link is set before the variable can be found in the table. A write without it would be
    // reported under the bare name, as if the variable were a root.
    var->setClientParent(this);
    table->add(var);
    return var;
}

TKelnoClientVar* TKelnoClientVar::clientParent() const {
    // The cast holds because setClientParent is the only writer of the handle and takes nothing
    // but client variables.
    return static_cast<TKelnoClientVar*>(clientParent_.get());
}

void TKelnoClientVar::setClientParent(TKelnoClientVar* parentVar) {
    clientParent_.set(parentVar);
}

bool TKelnoClientVar::dottedName(TString& out) const {
    out = name;
    int links = 0;
    // Built from the leaf up: "level" becomes "stats.level", then "client.stats.level".
    for (const TKelnoClientVar* var = clientParent(); var; var = var->clientParent()) {
        // The 65th link fails, which also ends a walk around a loop of parents. By then out holds
        // only the lower part of the name, so a caller must test the result before using it.
        if (++links > kMaxParentLinks) return false;
        TString longer = var->name;
        longer += ".";
        longer += out;
        out = longer;
    }
    return true;
}

void TKelnoClientVar::sendChange() {
    TClient* client = currentClient();
    if (!client || name.isEmpty()) return;
    const bool hosted = hostedMode();
    TString report;
    if (!dottedName(report)) {
        logError("A client variable nested too deep was not sent to the server", "net");
        return;
    }
    // The text of the whole variable is read back here, so callers store first and a change to one
    // cell sends the full array.
    const TString value = readString();
    // The host program is never sent a deletion: a "client.hp" of "0" goes to it as "client.hp=0",
    // while the game server gets a delete carrying just "client.hp".
    const bool deleted = !hosted && reportsAsDeleted(value);
    if (!deleted) {
        report += "=";
        report += value;
    }
    if (!fitsInPacket(report)) {
        logError("A client variable too long for a packet was not sent to the server", "net");
        return;
    }
    if (hosted) {
        hostProgram().sendRequest("set", report);
    } else if (deleted) {
        client->sendClientVarDelete(report);
    } else {
        client->sendClientVarSet(report);
    }
}

void TKelnoClientVar::writeFloat(double value) {
    // The kind is compared too, so writing the number 5 over the text "5" still stores and
    // reports. A variable holding a reference is never skipped.
    if (valueKind == valueNumber && !reference && number == value) return;
    TKelnoVar::writeFloat(value);
    sendChange();
}

void TKelnoClientVar::writeString(const TString& value) {
    if (valueKind == valueText && !reference && text == value) return;
    TKelnoVar::writeString(value);
    sendChange();
}

// Nothing is compared here, so each call stores and reports.
void TKelnoClientVar::writeObject(TKelnoVar* source) {
    TKelnoVar::writeObject(source);
    sendChange();
}

void TKelnoClientVar::setArrayCellFloat(int index, double value) {
    // The range test comes first, so the comparison only reads a cell that exists.
    if (!inCells(this, index) || getArrayCellFloat(index) == value) return;
    TKelnoVar::setArrayCellFloat(index, value);
    sendChange();
}

void TKelnoClientVar::setArrayCellString(int index, const TString& value) {
    if (!inCells(this, index) || getArrayCellString(index) == value) return;
    TKelnoVar::setArrayCellString(index, value);
    sendChange();
}

void TKelnoClientVar::setArrayCellObject(int index, TKelnoVar* value) {
    if (!inCells(this, index) || getArrayCellObject(index) == value) return;
    TKelnoVar::setArrayCellObject(index, value);
    sendChange();
}

void TKelnoClientVar::deleteArrayCell(int index) {
    if (!hasElementList() || !inCells(this, index)) return;
    TKelnoVar::deleteArrayCell(index);
    sendChange();
}

// The index goes to the base untested, and the report follows whatever cell comes back.
TKelnoVar* TKelnoClientVar::insertArrayCellFloat(int index, double value) {
    TKelnoVar* cell = TKelnoVar::insertArrayCellFloat(index, value);
    sendChange();
    return cell;
}

TKelnoVar* TKelnoClientVar::insertArrayCellString(int index, const TString& value) {
    TKelnoVar* cell = TKelnoVar::insertArrayCellString(index, value);
    sendChange();
    return cell;
}

TKelnoVar* TKelnoClientVar::insertArrayCellObject(int index, TKelnoVar* value) {
    TKelnoVar* cell = TKelnoVar::insertArrayCellObject(index, value);
    sendChange();
    return cell;
}
