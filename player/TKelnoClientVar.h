// TKelnoClientVar: the class of the local player's "client" variable and of every variable below
// it. Each accepted write reports the variable's dotted name and new text to the game server at
// once (packet 18, or 19 for a value that reads as empty or "0"), so that the server's copy follows
// the client's; in hosted mode the host program takes the report instead. "clientr" is a plain
// TKelnoVar: the server sets it and nothing goes back.
//
// A plain-kind object, so assignment copies into it as into any script variable; the script
// machine's fast paths treat it as a derived class and go through the virtual writes.
//
// Game thread only.
#pragma once

#include "script/TKelnoVar.h"
#include "vm/TVarHandle.h"

class TKelnoClientVar : public TKelnoVar {
public:
    // A dotted name is walked through at most this many parent links: a deeper chain is not sent.
    static constexpr int kMaxParentLinks = 64;

    explicit TKelnoClientVar(const TString& name);
    ~TKelnoClientVar() override;

    // A new client variable of that name in this one's variable table (no look for an existing
    // one, as in the base), with this variable as its client parent.
    TKelnoVar* createVar(const TString& name) override;

    // Each stores as the base does and reports the change; a write that would change nothing (the
    // same number, the same text, the same object in a cell, a cell that does not exist) neither
    // stores nor reports.
    void writeFloat(double value) override;
    void writeString(const TString& value) override;
    void writeObject(TKelnoVar* source) override;
    void setArrayCellFloat(int index, double value) override;
    void setArrayCellString(int index, const TString& value) override;
    void setArrayCellObject(int index, TKelnoVar* value) override;
    void deleteArrayCell(int index) override;
    TKelnoVar* insertArrayCellFloat(int index, double value) override;
    TKelnoVar* insertArrayCellString(int index, const TString& value) override;
    TKelnoVar* insertArrayCellObject(int index, TKelnoVar* value) override;

    // The server's own values: stored without a test and without a report.
    void writeFloatWithoutSend(double value) { TKelnoVar::writeFloat(value); }
    void writeStringWithoutSend(const TString& value) { TKelnoVar::writeString(value); }

    // Reports the current value under the dotted name: nothing without a connection or for an
    // unnamed variable.
    void sendChange();

    // The client variable this one was made in; null for the root, and once that variable is gone
    // (a script may keep a sub-variable after its parent was deleted).
    TKelnoClientVar* clientParent() const;
    void setClientParent(TKelnoClientVar* parentVar);

    // The dotted name ("client.stats.level"); false when the chain of parents is longer than
    // kMaxParentLinks.
    bool dottedName(TString& out) const;

private:
    // A weak handle: the parent owns this variable, never the other way round.
    TVarHandle clientParent_;
};
