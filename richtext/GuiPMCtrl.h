// The private-message controls: GuiPMCtrl, the conversation view, shows the messages a player
// sent; GuiPMEditCtrl, the input, sends what the user typed; GuiPMHistoryCtrl shows the history
// stored for a player. They lay out, draw, scroll and take input as their bases do
// (GuiMLTextCtrl, GuiMLTextEditCtrl); what sets them apart is their script tables, which drop
// the seven members a script reads or writes the text through (text, addText, getLine,
// getLines, getText, setLines, setText): scripts fill the views only from a player object.
//
// The texts come from other players and are shown as markup, so the views never fetch an image
// or background whose source holds "://" (smileys are file names). Game thread only.
#pragma once

#include "richtext/GuiMLTextCtrl.h"
#include "richtext/GuiMLTextEditCtrl.h"

class TServerPlayer;
class TList;

class GuiPMCtrl : public GuiMLTextCtrl {
public:
    explicit GuiPMCtrl(const TString& name = TString());

    // The player's waiting messages as markup, appended to the text (addPM) or in its place
    // (showPM); then the player's waiting text is cleared. Nothing for a null player.
    void addPM(TServerPlayer* player);
    void showPM(TServerPlayer* player);
    // An empty text.
    void clear();

    // The script table "GuiPMCtrl" on "GuiMLTextCtrl"; made on first use, never destroyed.
    static TProperties* table();
};

class GuiPMEditCtrl : public GuiMLTextEditCtrl {
public:
    explicit GuiPMEditCtrl(const TString& name = TString());

    // Sends the typed text (left as it is) to the players (TServerPlayer*), or to every player
    // of "allplayers" for a null list.
    void sendToPlayers(TList* players);
    void clear();

    // The script table "GuiPMEditCtrl" on "GuiMLTextEditCtrl"; made on first use, never destroyed.
    static TProperties* table();
};

class GuiPMHistoryCtrl : public GuiMLTextCtrl {
public:
    // Body tags of stored messages do nothing here.
    explicit GuiPMHistoryCtrl(const TString& name = TString());

    // The markup of the history stored with the player (richtext::formatPMHistory).
    static TString formatHistory(TServerPlayer* player);
    void showHistory(TServerPlayer* player);

    // The script table "GuiPMHistoryCtrl" on "GuiMLTextCtrl"; made on first use, never destroyed.
    static TProperties* table();
};

// The creators of the type names, and their registration with the tables.
TKelnoVar* createGuiPMCtrl(const TString& name);
TKelnoVar* createGuiPMEditCtrl(const TString& name);
TKelnoVar* createGuiPMHistoryCtrl(const TString& name);
void registerGuiPMControls();
