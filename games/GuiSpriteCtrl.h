// GuiSpriteCtrl: the control that runs a whole vertical shooter inside its rectangle. A scrolling
// background, the player's ship near the bottom (steered by tilting the device, firing by itself),
// three waves of aliens flying relative Bezier paths into a formation and diving at the ship,
// bullets, explosions, a health bar and a game-over picture. Scripts call "startGame" and hear
// "onUpdateScore" (score, points) and "onPlayerDies".
//
// Every moving thing is a GuiSprite in one list, by slot: 0-5 the background tiles, 6 the ship,
// 7 the shield, 8-9 left free, 10-19 the health bar, then enemies, bullets, explosions and effects
// in the first free slot (appended when none is free). Slot order is drawing order. The list never
// holds 10 000 slots or more: a sprite that would need one is not made.
//
// Ownership: the list owns the sprites in it. The ship and shield leave the list when they are
// lost (no longer moved or drawn) and pass to the player record, which frees them when a new game
// starts or the control goes. The wave table is built on the first frame and kept for the
// control's life: enemies hold their entry and its paths by plain pointer, so an arriving ".path"
// file is read again into the same path object, never a new one.
//
// Time is the frame clock (graphics/FrameTime.h); random numbers are the engine's seedable
// generator; sounds go through the GUI's sound interface. Events are raised after the frame's
// move pass, when no sprite is in the middle of its step, because a script's handler may start a
// new game or free the control. Game thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/TString.h"
#include "gui/GuiControl.h"
#include "scriptlib/Geometry.h"

class GuiSpriteCtrl;
class GuiSpriteEnemy;
class TBezierPath;
class TProperties;

// The base of every sprite; a plain sprite (background, ship, shield, bar, game-over picture)
// only sits where it is put.
class GuiSprite {
public:
    enum class Kind : int32_t { plain = 0, enemy = 1, bullet = 2 };

    GuiSprite(GuiSpriteCtrl* owner, Kind kind) : kind(kind), owner(owner) {}
    virtual ~GuiSprite() = default;
    GuiSprite(const GuiSprite&) = delete;
    GuiSprite& operator=(const GuiSprite&) = delete;

    // Once per frame; false has the sprite removed and deleted.
    virtual bool move() { return true; }

    Kind kind;
    GuiSpriteCtrl* owner;
    // Empty draws nothing.
    TString image;
    // The top-left corner for slots 0-5, the centre for every other slot.
    float x = 0;
    float y = 0;
    // Enemies and enemy bullets; player bullets strike only these.
    bool hostile = false;
    int32_t hitPoints = 0;
};

// One enemy of a wave: when it appears, what it is, where it enters and where its formation place
// is, and its four paths (entry, idle, attack, second attack; null for none).
struct GuiSpriteWaveEntry {
    enum PathSlot : int32_t {
        entryPath = 0,
        idlePath = 1,
        attackPath = 2,
        secondAttackPath = 3,
        pathSlots = 4
    };

    GuiSpriteWaveEntry(float delay, int32_t type, Point2F start, Point2F home,
                       const TString names[pathSlots]);
    ~GuiSpriteWaveEntry();
    GuiSpriteWaveEntry(const GuiSpriteWaveEntry&) = delete;
    GuiSpriteWaveEntry& operator=(const GuiSpriteWaveEntry&) = delete;

    // Loads the named file into the slot's path (made on first use), moved to start at (0, 0) and
    // scaled by 0.666. Nothing for an empty name; a file that has not arrived leaves it empty.
    void loadPath(int32_t slot, const TString& name);
    // Loads again, into the same objects, every path whose name is fileName; true when one was.
    bool reloadPaths(const TString& fileName);
    TBezierPath* path(int32_t slot) const { return paths[slot].get(); }

    float delay;
    int32_t type;
    Point2F start;
    Point2F home;
    TString pathNames[pathSlots];
    std::unique_ptr<TBezierPath> paths[pathSlots];
};

// The player's record: the ship and shield sprites, whether the ship was lost, how it looks, and
// the times of its last step and shot.
struct GuiSpritePlayer {
    enum class Look : int32_t { level = 0, left = 1, right = 2 };

    explicit GuiSpritePlayer(GuiSpriteCtrl* control) : control(control) {}

    void createShip();
    void updateHealthBar();
    // Steers by the last tilt reading, fires, and notices the lost ship. The ship flies at y 420,
    // or 20 pixels above the bottom of a field shorter than 440, so it stays inside its field.
    void update();
    void fire();
    void die();

    GuiSpriteCtrl* control;
    // In slots 6 and 7 while shown; held here (and freed by the next game) once taken out.
    GuiSprite* ship = nullptr;
    GuiSprite* shield = nullptr;
    std::unique_ptr<GuiSprite> lostShip;
    std::unique_ptr<GuiSprite> lostShield;
    bool dead = false;
    Look look = Look::level;
    double lastUpdate = 0;
    double lastShot = 0;
};

class GuiSpriteCtrl : public GuiControl {
public:
    // Slots of the sprite list.
    static constexpr int32_t kBackgroundTiles = 6;
    static constexpr int32_t kShipSlot = 6;
    static constexpr int32_t kShieldSlot = 7;
    static constexpr int32_t kFixedSlots = 8;
    static constexpr int32_t kHealthBarSlot = 10;
    static constexpr int32_t kHealthBars = 10;
    static constexpr int32_t kMaxSlots = 10000;

    explicit GuiSpriteCtrl(const TString& name = TString());
    ~GuiSpriteCtrl() override;

    // A new game: every sprite freed, background, ship and bar made anew, counters and settings
    // reset. The wave table stays; the game starts again at the first wave.
    void startGame();

    // Waves, the ship, the scroll, every sprite's step; then the frame's events.
    void onPreRender() override;
    // The sprites in slot order, then the children.
    void onRender(Point2I offset) override;
    void onMouseDown(const GuiEvent& event) override;
    void onMouseUp(const GuiEvent& event) override;
    // Reloads, in place, the wave paths of that name.
    bool onFileDownloaded(const TString& fileName) override;

    // The sprite in the slot, a new plain one in an empty slot (the list grown as needed); null
    // for a slot of kMaxSlots or more, negatives included.
    GuiSprite* getSprite(int32_t index);
    // New sprites in the first free slot; null when that slot would be kMaxSlots or more.
    GuiSpriteEnemy* createEnemy();
    GuiSprite* createBullet(Point2F position, bool enemy);
    GuiSprite* createExplosion(Point2F position, int32_t size);
    GuiSprite* createEffect(Point2F position, float duration, const TString& image);
    // Hits the ship when the point lies within reach on both axes: the shield first while it
    // lasts, else the ship. False for a lost ship.
    bool hitPlayers(Point2F point, int32_t damage, float reach);
    // An enemy was destroyed: 10 points, announced after the move pass.
    void addScore();
    // The ship has been lost: the game-over picture, and "onPlayerDies" after the frame.
    void gameOver();

    void createBackground();
    void buildWaves();
    void updateWaves();
    void updatePlayers();

    int32_t slotCount() const { return static_cast<int32_t>(sprites.size()); }
    GuiSprite* slot(int32_t index) const;
    // Takes the sprite out of its slot without freeing it (the ship, the shield).
    std::unique_ptr<GuiSprite> takeSlot(int32_t index);
    int32_t waveCount() const { return static_cast<int32_t>(waves.size()); }
    const std::vector<std::unique_ptr<GuiSpriteWaveEntry>>& wave(int32_t index) const { return waves[index]; }
    GuiSpritePlayer& playerRecord() { return *player; }

    // Whether the ship has been lost (below 1 hit point): enemies then neither fire nor ram.
    bool shipLost() const;
    // A number in 0..32767 from the engine's seedable generator.
    static int32_t drawRandom();
    // A sound through the GUI's sound interface: centred at full volume, or at pan 0 and a volume.
    static void playSound(const TString& name);
    static void playSound(const TString& name, float volume);

    static TProperties* table();

    int32_t waveIndex = 0;
    double waveStartTime = 0;
    int32_t spawnedCount = 0;
    int32_t score = 0;
    // Percent threshold of an ordinary enemy shot per frame.
    float fireChance = 0.5f;
    int32_t maxEnemyBullets = 7;
    int32_t maxDivers = 3;
    int32_t enemyCount = 0;
    int32_t diverCount = 0;
    int32_t enemyBulletCount = 0;

private:
    struct PendingEvent {
        bool playerDies = false;
        int32_t score = 0;
    };

    // The first free slot, or the next one past the end; kMaxSlots when the list is full.
    int32_t freeSlot() const;
    // Puts a new sprite into the first free slot; false (and the sprite freed) when none.
    bool place(GuiSprite* sprite);
    void clearSprites();
    void moveSprites();
    void raisePendingEvents();

    std::vector<std::vector<std::unique_ptr<GuiSpriteWaveEntry>>> waves;
    std::vector<std::unique_ptr<GuiSprite>> sprites;
    std::unique_ptr<GuiSpritePlayer> player;
    std::vector<PendingEvent> pending;
};

void registerSpriteShooter();
