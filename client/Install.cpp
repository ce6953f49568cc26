/*
 * Connects the client to the engine: small adapter objects answer the engine's questions by
 * forwarding to the client's own functions, and script functions are registered next to them.
 * installClient does all of it once; after that, control comes in through the seams and the
 * registered functions, and little is decided here.
 */
#include "client/Install.h"

#include <span>

#include "base/TStringList.h"
#include "base/hooks.h"
#include "client/ClientGraphics.h"
#include "client/Host.h"
#include "client/Languages.h"
#include "client/MessageBox.h"
#include "client/PlatformFunctions.h"
#include "client/SessionState.h"
#include "client/T9Words.h"
#include "client/TextMeasure.h"
#include "client/hooks.h"
#include "client/settings/ClientOptions.h"
#include "graphics/hooks.h"
#include "script/ScriptNative.h"
#include "script/TScriptProperty.h"
#include "script/hooks.h"

namespace {

TNativeValue getBuildTimeFunction(std::span<const TNativeValue>) {
    return TNativeValue::ofText(buildTimeText());
}

TNativeValue setChatFunction(std::span<const TNativeValue> args) {
    // Called without an argument, it sets an empty chat text.
    sessionSteps().setChat(args.empty() ? TString() : args[0].asText());
    return {};
}

// Menu links and desktop icons are not made on this platform.
TNativeValue ignoreLinkFunction(std::span<const TNativeValue>) {
    return {};
}

// The installer is told by the program's name.
class ClientProgramKind final : public ProgramKind {
public:
    bool setupProgram() override { return programIsSetup(); }
};

// The session's local player(s), as the script layer sees them.
class SessionLocalPlayers final : public ScriptLocalPlayers {
public:
    // The leading :: reaches the free function; without it the method would call itself without
    // end.
    TKelnoVar* localPlayer() override { return ::localPlayer(); }
    TList* localPlayerList() override { return &localPlayers(); }
};

}  // namespace

TString ClientGraphics::defaultFontName() {
    return clientOptions().defaultFontName;
}

// The free function takes the list by pointer and the break characters last, so the arguments
// change places here.
void ClientGraphics::wordWrapText(TStringList& lines, const TString& text, const TString& fontName,
                                  const TString& style, const TString& breakCharacters, int width,
                                  bool inPixels, int fontSize) {
    ::wordWrapText(&lines, text, fontName, style, width, inPixels, fontSize, breakCharacters);
}

void ClientGraphics::requestQuit() {
    quitFromMainWindow();
}

Point2I ClientGraphics::screenSize() {
    return {getScreenWidth(), getScreenHeight()};
}

void installClient() {
    static bool installed = false;
    if (installed) return;
    // Set before the work starts, so a repeated call returns above and the script functions are
    // not created a second time.
    installed = true;

    // Static, because the seams are given addresses: the providers must outlive this call.
    static ClientProgramKind programKind;
    Seam<ProgramKind>::install(&programKind);

    static SessionLocalPlayers players;
    Seam<ScriptLocalPlayers>::install(&players);

    static ClientGraphics graphics;
    Seam<GraphicsClient>::install(&graphics);

    registerWorldVariables();
    registerTextFunctions();

    new TScriptProperty("Zerazuzev_getBuildTime", 's', "", getBuildTimeFunction);
    new TScriptProperty("Zerazuzev_setChat", 'v', "s", setChatFunction);
    new TScriptProperty("Zerazuzev_addMenuLink", 'v', "sss", ignoreLinkFunction);
    new TScriptProperty("Zerazuzev_addDesktopIcon", 'v', "sss", ignoreLinkFunction);
    registerLookGlobals();
    registerPlatformFunctions();
    registerLanguageFunctions();
    registerT9Functions();
}
