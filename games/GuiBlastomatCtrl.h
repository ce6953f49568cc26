// GuiBlastomatCtrl: the control that shows one game of the bomb maze. The game's rules run in the
// server's scripts, which drive the control with a stream of keyword updates (filterData, in
// BlastomatStream.cpp): the board, the players, their bombs and the explosions. What the control
// does by itself each frame is move the monsters the scripts gave it, and tell the scripts when a
// monster touches the local player ("onPlayerKilled") or an explosion catches a monster
// ("onMonsterKilled").
//
// Everything on screen is a child control: each player and bomb is a GuiShowImgCtrl showing a
// kani animation, found by object name in the current script universe and made on demand
// ("Game_BlastoMat_Player<i>", "Game_BlastoMat_Bomb<x>_<y>"); monsters are sprites the scripts made.
// A board cell is kCellWidth × kCellHeight pixels of the control. Cell codes 0, 1 and 3 are
// blocked; every other meaning of the codes is the server's.
//
// Ownership: the control owns the board, the monster records (holding their sprites through weak
// handles, so a sprite a script freed only drops its monster) and the players. Sprites are
// children and named objects; the control frees them at "start", in removeBomb and with itself.
// Event handlers may change anything (spawn monsters, free sprites or players, start a game, free
// the control): every walk re-reads what it walks after an event. Game thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/TList.h"
#include "base/TString.h"
#include "gui/GuiControl.h"
#include "vm/TVarHandle.h"

// A sound's pan across the board: column 6 is the middle, five columns make a side.
inline float panOf(float column) {
    return (column - 6.0f) / 5.0f;
}

class GuiShowImgCtrl;
class TBlastomatPlayer;
class TProperties;

class GuiBlastomatCtrl : public GuiControl {
public:
    static constexpr int32_t kMaxBoardSide = 100;
    static constexpr int32_t kMaxPlayers = 100;
    static constexpr int32_t kMaxMonsters = 100;
    static constexpr int32_t kCellWidth = 32;
    static constexpr int32_t kCellHeight = 30;
    // Codes walkers and monsters never enter.
    static bool isBlockedCode(uint8_t code) { return code == 0 || code == 1 || code == 3; }

    explicit GuiBlastomatCtrl(const TString& name = TString());
    // Stops being the active filter control, frees the players, the monster records and the
    // board; the base then frees the children.
    ~GuiBlastomatCtrl() override;

    // Moves the monsters (moveMonsters).
    void onPreRender() override;

    // --- the board -----------------------------------------------------------------------------
    // Clamped to 1..kMaxBoardSide; another value than the current one frees the board.
    void setBoardWidth(int32_t value);
    void setBoardHeight(int32_t value);
    // A new board from a text of digits, cell i the code of byte i minus '0' (kept in 8 bits);
    // cells beyond the text 0.
    void setBoard(const TString& digits);
    // "x y code": one cell, inside an existing board.
    void setBoardTile(const TString& value);
    // Whether a cell cannot be entered: no board, outside it, a blocked code, or (checkbombs) a
    // bomb sprite's name in the universe.
    bool iswall(int32_t x, int32_t y, bool checkbombs) const;
    bool hasBoard() const { return !board.empty(); }
    uint8_t boardCode(int32_t x, int32_t y) const { return board[static_cast<size_t>(x + y * width)]; }

    // --- players -------------------------------------------------------------------------------
    // Frees every player (last first), then makes n (at most kMaxPlayers) numbered 0..n-1.
    void setPlayerCount(int32_t n);
    int32_t playerCount() const { return players.count(); }
    TBlastomatPlayer* playerAt(int32_t index) const;
    // The local player: null or a member of the players; any other object is ignored.
    void setLocalPlayer(TKelnoVar* object);
    TBlastomatPlayer* localPlayer() const { return player; }
    // Shows a player as its fields say (its sprite made on demand, brought to the front); a
    // monster on the living local player kills it first.
    void updatePlayer(TBlastomatPlayer* p);
    // The local player dies: death sound, state, "onPlayerKilled", and with refresh its sprite.
    void killLocalPlayer(bool refresh);

    // --- bombs and explosions ------------------------------------------------------------------
    // Cells outside 0..kMaxBoardSide-1 are refused with one line.
    void placeBomb(int32_t x, int32_t y, bool big);
    void removeBomb(int32_t x, int32_t y);
    // The explosion effect, the sound for kinds 4 and 11, and the monsters within one cell die.
    void addExplosion(int32_t x, int32_t y, int32_t kind);

    // --- monsters ------------------------------------------------------------------------------
    // A script-made sprite becomes a monster on a random free inner cell (at (0, 0) when none is
    // found or the board is narrower or lower than three cells).
    void spawnMonster(GuiShowImgCtrl* sprite);
    int32_t getMonsterCount() const { return static_cast<int32_t>(monsters.size()); }
    // Where monster i stands, in cells; (0, 0) outside the list.
    float monsterX(int32_t index) const;
    float monsterY(int32_t index) const;
    void moveMonsters();

    // --- the game and the update stream (BlastomatStream.cpp) ---------------------------------
    // "start": the flag set, every child freed (last first), the monsters dropped; players stay.
    void startGame();
    // Applies the tokens this control's mask enables and returns the others (and "start",
    // "board" and "tile"), joined by ':'.
    TString filterData(const TString& text);
    // The mask from a script array of keywords (null: 0); a mask other than 0 makes this the
    // active filter control.
    void enableDataFilter(TKelnoVar* keywords);
    void disableDataFilter();
    uint32_t filterMask() const { return mask; }
    // The control whose filter the local player's client-side actions go through; null when
    // none (or it was freed).
    static GuiBlastomatCtrl* activeFilterControl();

    static TProperties* table();

    int32_t width = 13;
    int32_t height = 13;
    bool gameStarted = false;
    TString explosionSound;
    TString itemSound;
    TString sicknessSound;
    TString walkSound;
    TString layBombSound;
    TString deathSound;

private:
    struct Monster {
        TVarHandle sprite;
        float x = 0;
        float y = 0;
        // When it last reversed before an obstacle (frame clock).
        double lastTurn = 0;
    };

    // The monster's sprite while it is still this control's child with a show-image, else null.
    GuiShowImgCtrl* liveSprite(const Monster& monster) const;
    // The sprite of that name in the universe, made (and registered, and added as a child) when
    // the name has none or names another kind of object; null without a universe.
    GuiShowImgCtrl* findOrMakeSprite(const TString& name);
    // One monster's frame; false when the control died under an event.
    bool moveMonster(size_t index);
    void applyToken(int keyword, const TString& value);
    static void setActiveFilterControl(GuiBlastomatCtrl* control);
    void playSound(const TString& name, float pan, float volume);

    // width × height codes; empty without a board.
    std::vector<uint8_t> board;
    std::vector<std::unique_ptr<Monster>> monsters;
    uint32_t mask = 0;
    // TBlastomatPlayer*, owned; "players" shows this list.
    TList players;
    TBlastomatPlayer* player = nullptr;
};

// The name of a bomb's sprite: "Game_BlastoMat_Bomb<x>_<y>".
const TString& bombSpriteName(int32_t x, int32_t y);

// The creator of the type name "GuiBlastomatCtrl".
TKelnoVar* createGuiBlastomatCtrl(const TString& name);
// Registers the classes GuiBlastomatCtrl and TBlastomatPlayer with their creators.
void registerBlastomat();
