/*
 * Turns a language name into a short code and uses it to fill, show and hide the connect box. The
 * code picks fixed French or German wording; any other goes through translate. showConnectMessage
 * reads the options and the network's last server name afresh at each call, so no text is kept
 * between calls.
 */
#include "client/ConnectMessage.h"

#include <cstring>

#include "base/TStringList.h"
#include "base/Translations.h"
#include "base/hooks.h"
#include "client/Languages.h"
#include "client/hooks.h"
#include "client/settings/ClientOptions.h"

TString getLanguageCode(const TString& name) {
    TString t = name.toLower();
    struct Rule {
        const char* prefix;
        const char* code;
    };
    // The lower-cased name is matched by its beginning: "Svenska" starts with "sv" and gives "se".
    // A bare code such as "nl" matches no prefix and relies on the lookups below.
    static constexpr Rule rules[] = {{"de", "de"}, {"ger", "de"}, {"fr", "fr"}, {"es", "es"},  {"po", "pt"},
                                     {"it", "it"}, {"no", "no"},  {"ne", "nl"}, {"hol", "nl"}, {"sw", "se"},
                                     {"sv", "se"}, {"ko", "kr"},  {"co", "kr"}};
    for (const Rule& rule : rules) {
        if (t.startsWith(rule.prefix)) return rule.code;
    }
    // A language without a rule is known once its catalogues were found or its name installed.
    const TString two = t.subString(0, 2);
    if (foundLanguageCodes().indexOf(two) >= 0) return two;
    if (t == "english") return "en";
    if (installedLanguages().indexOf(name) >= 0) return two;
    return "en";
}

TString connectMessageText(const TString& code, bool toLoginServer, const TString& serverName) {
    if (toLoginServer) {
        if (code == "fr") return "Connexion au serveur...";
        if (code == "de") return "Verbinde zum Server...";
        return translate("Connecting to the server...");
    }
    const char* format = code == "fr"   ? "Connexion au %s..."
                         : code == "de" ? "Verbinde zu %s..."
                                        : translate("Connecting to %s...");
    TString text;
    // The name is spliced in, not passed to a format call, so a percent sign in it stays plain
    // text. In "Verbinde zu %s..." the first 12 bytes are copied, then the name, then what follows
    // the two-byte mark. A translation without the mark is returned whole, without the server's
    // name.
    const char* at = std::strstr(format, "%s");
    if (!at) return TString(format);
    text.append(format, static_cast<int>(at - format));
    text += serverName;
    text += at + 2;
    return text;
}

TString connectMessageTitle(const TString& code) {
    if (code == "fr") return "Connexion...";
    if (code == "de") return "Verbinde...";
    return TString();
}

void showConnectMessage() {
    TString code = getLanguageCode(clientOptions().currentLanguage);
    TString body = connectMessageText(code, isOfflineOrLoginServer() == 1, clientNetwork().lastServerName());
    guiCore().setNamedControlText("StartConnectMessage_Text", "GuiMLTextCtrl",
                                  "<center>" + body + "</center>");
    // Comes after the text is set, so the resize works with the new body.
    if (GuiCanvas* canvas = guiCore().mainCanvas()) guiCore().resizeModalChildren(canvas);
    guiCore().showNamedControlInWorldView("StartConnectMessage");
    TString title = connectMessageTitle(code);
    if (!title.isEmpty()) guiCore().setNamedControlText("StartConnectMessage", "GuiWindowCtrl", title);
}

void hideConnectMessage() {
    if (guiCore().namedControlVisible("StartConnectMessage"))
        guiCore().hideNamedControl("StartConnectMessage");
}
