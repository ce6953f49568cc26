// The engine's one start-up list: every folder's install, bottom-up, in the order of the folders
// (CMake's KELNO_FOLDERS; the layering test `engine_list` keeps the two equal). The programs
// install the whole list (installEngine()), a headless script run the prefix through scriptlib
// (installScriptEngine()), and each test binary the prefix through the last folder it needs:
//
//   // <folder>/tests/Install.cpp
//   const auto* const installed = installForTests<installEngineThrough<EngineFolder::vm>>();
//
// Header-only so that tests of any folder may include it (the layering check allows exactly this
// header from a tests/ folder). The statements past `Last` are discarded and their installs never
// named, so a binary links only the folders of its prefix. Each install is idempotent; game
// thread only.
#pragma once

#include "actors/Install.h"
#include "anim/Install.h"
#include "base/Install.h"
#include "client/Install.h"
#include "client/settings/Install.h"
#include "display/Install.h"
#include "games/Install.h"
#include "games/pool/Install.h"
#include "graphics/Install.h"
#include "graphics/images/Install.h"
#include "graphics/raster/Install.h"
#include "gui/Install.h"
#include "gui/controls/Install.h"
#include "gui/shell/Install.h"
#include "level/Install.h"
#include "net/Install.h"
#include "platform/Install.h"
#include "player/Install.h"
#include "richtext/Install.h"
#include "script/Install.h"
#include "scriptlib/Install.h"
#include "session/Install.h"
#include "view/Install.h"
#include "vm/Install.h"

// One enumerator per folder, in the folders' order: the folder's path without its '/', in
// lower case (graphics/raster is graphicsraster).
enum class EngineFolder {
    base,
    script,
    vm,
    scriptlib,
    graphicsraster,
    graphicsimages,
    graphics,
    clientsettings,
    client,
    net,
    gui,
    anim,
    level,
    actors,
    player,
    display,
    view,
    guicontrols,
    guishell,
    richtext,
    session,
    gamespool,
    games,
    platform,
};

// Installs every folder up to and including Last, bottom-up.
template <EngineFolder Last>
void installEngineThrough() {
    if constexpr (Last >= EngineFolder::base) installBase();
    if constexpr (Last >= EngineFolder::script) installScript();
    if constexpr (Last >= EngineFolder::vm) installVm();
    if constexpr (Last >= EngineFolder::scriptlib) installScriptLib();
    if constexpr (Last >= EngineFolder::graphicsraster) installGraphicsRaster();
    if constexpr (Last >= EngineFolder::graphicsimages) installGraphicsImages();
    if constexpr (Last >= EngineFolder::graphics) installGraphics();
    if constexpr (Last >= EngineFolder::clientsettings) installClientSettings();
    if constexpr (Last >= EngineFolder::client) installClient();
    if constexpr (Last >= EngineFolder::net) installNet();
    if constexpr (Last >= EngineFolder::gui) installGuiCore();
    if constexpr (Last >= EngineFolder::anim) installAnim();
    if constexpr (Last >= EngineFolder::level) installLevel();
    if constexpr (Last >= EngineFolder::actors) installActors();
    if constexpr (Last >= EngineFolder::player) installPlayer();
    if constexpr (Last >= EngineFolder::display) installDisplay();
    if constexpr (Last >= EngineFolder::view) installView();
    if constexpr (Last >= EngineFolder::guicontrols) installGuiControls();
    if constexpr (Last >= EngineFolder::guishell) installGuiShell();
    if constexpr (Last >= EngineFolder::richtext) installRichText();
    if constexpr (Last >= EngineFolder::session) installSession();
    if constexpr (Last >= EngineFolder::gamespool) installGamesPool();
    if constexpr (Last >= EngineFolder::games) installGames();
    if constexpr (Last >= EngineFolder::platform) installPlatform();
}
