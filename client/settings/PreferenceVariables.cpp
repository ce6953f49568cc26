/*
 * Exposes the client options to scripts by pairing a variable name with a getter and a setter in
 * registerPreferenceVariables(). The values live in clientOptions(), and the option getters read
 * them there on each access, so a change made elsewhere in the program is seen at once. The
 * template setters cover the simple cases; the hand-written ones add limits or calls to the sound
 * code, the local player, the script universe or the host. The two plug-in variables have no
 * setter and read fixed values. The name table and the registration list are tied together by
 * index.
 */
#include "client/settings/PreferenceVariables.h"

#include "base/TStringList.h"
#include "base/hooks.h"
#include "client/settings/ClientOptions.h"
#include "client/settings/hooks.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"

// Entry i is registered by the line that uses n[i], so inserting, removing or moving an entry
// means changing those indexes too; otherwise a name gets another option's accessors. The type
// letter is written out again at registration and both places have to agree: 's' goes with TString
// accessors, 'b' with bool, 'i' with int and 'f' with float.
const PreferenceVariableName preferenceVariableNames[preferenceVariableCount] = {
    {"kelnoplugincookie", 's'},
    {"iskelnoplugin", 'b'},
    {"$pref::Kelno::dontsavepasswords", 'b'},
    {"$pref::Kelno::automapping", 'b'},
    {"$pref::Kelno::nomassmessages", 'b'},
    {"$pref::Kelno::dontsavepms", 'b'},
    {"$pref::Kelno::loadbuddylistfromserver", 'b'},
    {"$pref::Kelno::allowglobalpms", 'b'},
    {"$pref::Kelno::showyourselfonbuddylists", 'b'},
    {"$pref::Kelno::docktodesktop", 'b'},
    {"$pref::Kelno::displaytrayicon", 'b'},
    {"$pref::Kelno::notoalls", 'b'},
    {"$pref::Kelno::dontloadlistheads", 'b'},
    {"$pref::Kelno::fixedport", 'b'},
    {"$pref::Kelno::fixedudpport", 'i'},
    {"$pref::Kelno::noudp", 'b'},
    {"$pref::Kelno::dontconnectlevels", 'b'},
    {"$pref::Kelno::limitnicknames", 'b'},
    {"$pref::Kelno::nicknamelimit", 'i'},
    {"$pref::Kelno::defaultfontsize", 'i'},
    {"$pref::Kelno::defaultfontname", 's'},
    {"lighteffectsenabled", 'b'},
    {"weathereffectsenabled", 'b'},
    {"particleeffectsenabled", 'b'},
    {"$pref::Audio::reversestereo", 'b'},
    {"$pref::Audio::microon", 'b'},
    {"$pref::Audio::midivolume", 'i'},
    {"$pref::Audio::mp3volume", 'i'},
    {"$pref::Audio::radiovolume", 'i'},
    {"$pref::Audio::voicevolume", 'i'},
    {"$pref::Audio::sfxvolume", 'i'},
    {"$pref::Audio::microactivationlevel", 'i'},
    {"$pref::Audio::microvolumefactor", 'i'},
    {"$pref::Audio::microactivatebyvolume", 'b'},
    {"$pref::Audio::choosenvoicecodec", 'i'},
    {"$pref::Audio::microinputdevice", 'i'},
    {"$pref::Video::defaultguistyle", 's'},
    {"$pref::Video::screenShotFormat", 's'},
    {"$pref::Video::windowMode", 's'},
    {"$pref::Video::fullScreenMode", 's'},
    {"$pref::Video::resolution", 'i'},
    {"$pref::Video::visibleDistance", 'f'},
    {"$pref::Video::fogDistance", 'f'},
    {"$pref::Video::detailFactor", 'f'},
    {"$pref::Input::mouseSensitivity", 'f'},
    {"$pref::Interior::lockArrays", 'b'},
};

namespace {

// Plain accessors of one option, made from its member.
template <bool ClientOptions::*Member>
bool getFlag(TKelnoVar*) {
    // The member pointer picks the option at compile time, so each instance is a plain function
    // that can be passed to TScriptProperty. The TKelnoVar argument goes unused because the
    // options are shared by the whole program.
    return clientOptions().*Member;
}
template <bool ClientOptions::*Member>
void setFlag(TKelnoVar*, bool value) {
    clientOptions().*Member = value;
}
template <int ClientOptions::*Member>
int getInt(TKelnoVar*) {
    return clientOptions().*Member;
}
template <int ClientOptions::*Member>
void setInt(TKelnoVar*, int value) {
    // Stores the number as it comes; an option that needs a range gets its own setter, as
    // setMicroVolumeFactor shows.
    clientOptions().*Member = value;
}
template <float ClientOptions::*Member>
float getFloat(TKelnoVar*) {
    return clientOptions().*Member;
}
template <float ClientOptions::*Member>
void setFloat(TKelnoVar*, float value) {
    clientOptions().*Member = value;
}
template <TString ClientOptions::*Member>
TString getText(TKelnoVar*) {
    return clientOptions().*Member;
}
template <TString ClientOptions::*Member>
void setText(TKelnoVar*, const TString& value) {
    clientOptions().*Member = value;
}

// The options that make up the local player's options attribute: a change is marked for the
// server when a local player exists.
template <bool ClientOptions::*Member>
void setAttributeFlag(TKelnoVar*, bool value) {
    bool& option = clientOptions().*Member;
    // An unchanged value ends here, so a script that keeps setting the same value does not mark
    // the attribute each time.
    if (option == value) return;
    option = value;
    // Without a local player the new value is still stored, but nothing is marked.
    if (scriptLocalPlayers().localPlayer()) settingsLocalPlayer().markOptionsChanged();
}

// The int counterpart of setAttributeFlag, for the one number among the attribute's options; the
// value is stored without limits.
void setVoiceVolume(TKelnoVar*, int value) {
    int& option = clientOptions().voiceVolume;
    if (option == value) return;
    option = value;
    if (scriptLocalPlayers().localPlayer()) settingsLocalPlayer().markOptionsChanged();
}

// Voice chat needs UDP: at most one of the two becomes true through the setters, the last set
// wins.
void setNoUdp(TKelnoVar*, bool value) {
    ClientOptions& o = clientOptions();
    o.noUdp = value;
    // Only switching noUdp on touches the microphone; setting it to false does not start the
    // microphone again.
    if (value && o.microOn) {
        o.microOn = false;
        settingsSound().stopMicrophone();
    }
}

void setMicroOn(TKelnoVar*, bool value) {
    ClientOptions& o = clientOptions();
    // Stored before startMicrophone(), because a failed start clears the option: storing it
    // afterwards would overwrite that and report a microphone that is off as on. After a failed
    // start, or when switching off, noUdp keeps its value.
    o.microOn = value;
    if (value)
        settingsSound().startMicrophone();
    else
        settingsSound().stopMicrophone();
    // A microphone that could not start has switched the option off again.
    if (o.microOn) o.noUdp = false;
}

void setMicroVolumeFactor(TKelnoVar*, int value) {
    // Limits the factor to 1 to 100: 0 and -5 become 1, 250 becomes 100, and 40 stays 40.
    clientOptions().microVolumeFactor = value <= 0 ? 1 : (value >= 100 ? 100 : value);
}

void setDefaultGuiStyle(TKelnoVar*, const TString& value) {
    TString& option = clientOptions().defaultGuiStyle;
    // This also ends a loop: a handler of the event below that sets the same style again returns
    // here instead of raising the event once more.
    if (option == value) return;
    option = value;
    // Raised after the store, so a handler that reads the variable gets the new style. Without a
    // universe the style is stored and no event is raised.
    if (currentUniverse) currentUniverse->triggerEvent("onDefaultStyleChanges", "s", value.text());
}

void setWindowMode(TKelnoVar*, const TString& value) {
    const TString mode = normaliseWindowMode(value);
    // A text with fewer than two pieces leaves both the option and the window as they were.
    if (mode.isEmpty()) return;
    clientOptions().windowMode = mode;
    // There is no comparison with the old mode, so setting the same mode again still reaches the
    // host. SettingsGraphics::setWindowMode writes the option directly and does not pass through
    // here.
    hostProgram().setWindowMode(mode);
}

// Takes the same steps as setWindowMode on a separate option; neither setter changes the other's
// mode.
void setFullScreenMode(TKelnoVar*, const TString& value) {
    const TString mode = normaliseWindowMode(value);
    if (mode.isEmpty()) return;
    clientOptions().fullScreenMode = mode;
    hostProgram().setFullScreenMode(mode);
}

// Gives pluginCookie() the signature a property getter needs.
TString getPluginCookie(TKelnoVar*) {
    return pluginCookie();
}

bool getIsPlugin(TKelnoVar*) {
    return runsAsPlugin();
}

}  // namespace

bool runsAsPlugin() {
    return false;
}

TString pluginCookie() {
    return TString();
}

TString normaliseWindowMode(const TString& text) {
    TStringList pieces;
    pieces.tokenize(text, " ,x");
    if (pieces.count() < 2) return TString();
    // Rebuilding the text from the first two numbers gives one spelling whatever the separator:
    // "800 600" and "800,600" both become "800x600". Further pieces are ignored, so "800x600x32"
    // gives the same result.
    TString mode(pieces.at(0).toInt());
    mode += "x";
    mode += TString(pieces.at(1).toInt());
    return mode;
}

// Each call creates a new set of entries, so it relies on the installed flag in
// installClientSettings() to run only once.
void registerPreferenceVariables() {
    using O = ClientOptions;
    // The global table owns every entry; the order is the one listed in preferenceVariableNames.
    const PreferenceVariableName* n = preferenceVariableNames;
    // A null setter is what makes this variable and the next one read-only.
    new TScriptProperty(n[0].name, 's', getPluginCookie, nullptr);
    new TScriptProperty(n[1].name, 'b', getIsPlugin, nullptr);
    new TScriptProperty(n[2].name, 'b', getFlag<&O::dontSavePasswords>, setFlag<&O::dontSavePasswords>);
    new TScriptProperty(n[3].name, 'b', getFlag<&O::automapping>, setFlag<&O::automapping>);
    // This flag, noToAlls, dontConnectLevels and voiceVolume are the four registered with a
    // marking setter; plain setFlag would store a change without marking it for the server.
    new TScriptProperty(n[4].name, 'b', getFlag<&O::noMassMessages>, setAttributeFlag<&O::noMassMessages>);
    new TScriptProperty(n[5].name, 'b', getFlag<&O::dontSavePms>, setFlag<&O::dontSavePms>);
    new TScriptProperty(n[6].name, 'b', getFlag<&O::loadBuddiesFromServer>,
                        setFlag<&O::loadBuddiesFromServer>);
    new TScriptProperty(n[7].name, 'b', getFlag<&O::allowGlobalPms>, setFlag<&O::allowGlobalPms>);
    new TScriptProperty(n[8].name, 'b', getFlag<&O::showYourselfOnBuddyLists>,
                        setFlag<&O::showYourselfOnBuddyLists>);
    new TScriptProperty(n[9].name, 'b', getFlag<&O::dockToDesktop>, setFlag<&O::dockToDesktop>);
    new TScriptProperty(n[10].name, 'b', getFlag<&O::displayTrayIcon>, setFlag<&O::displayTrayIcon>);
    new TScriptProperty(n[11].name, 'b', getFlag<&O::noToAlls>, setAttributeFlag<&O::noToAlls>);
    new TScriptProperty(n[12].name, 'b', getFlag<&O::dontLoadListHeads>, setFlag<&O::dontLoadListHeads>);
    new TScriptProperty(n[13].name, 'b', getFlag<&O::fixedPort>, setFlag<&O::fixedPort>);
    new TScriptProperty(n[14].name, 'i', getInt<&O::fixedUdpPort>, setInt<&O::fixedUdpPort>);
    // noUdp and microOn need their own setters because switching one on can switch the other off.
    new TScriptProperty(n[15].name, 'b', getFlag<&O::noUdp>, setNoUdp);
    new TScriptProperty(n[16].name, 'b', getFlag<&O::dontConnectLevels>,
                        setAttributeFlag<&O::dontConnectLevels>);
    new TScriptProperty(n[17].name, 'b', getFlag<&O::limitNicknames>, setFlag<&O::limitNicknames>);
    new TScriptProperty(n[18].name, 'i', getInt<&O::nicknameLimit>, setInt<&O::nicknameLimit>);
    new TScriptProperty(n[19].name, 'i', getInt<&O::defaultFontSize>, setInt<&O::defaultFontSize>);
    new TScriptProperty(n[20].name, 's', getText<&O::defaultFontName>, setText<&O::defaultFontName>);
    new TScriptProperty(n[21].name, 'b', getFlag<&O::lightEffectsEnabled>, setFlag<&O::lightEffectsEnabled>);
    new TScriptProperty(n[22].name, 'b', getFlag<&O::weatherEffectsEnabled>,
                        setFlag<&O::weatherEffectsEnabled>);
    new TScriptProperty(n[23].name, 'b', getFlag<&O::particleEffectsEnabled>,
                        setFlag<&O::particleEffectsEnabled>);
    new TScriptProperty(n[24].name, 'b', getFlag<&O::reverseStereo>, setFlag<&O::reverseStereo>);
    new TScriptProperty(n[25].name, 'b', getFlag<&O::microOn>, setMicroOn);
    new TScriptProperty(n[26].name, 'i', getInt<&O::midiVolume>, setInt<&O::midiVolume>);
    new TScriptProperty(n[27].name, 'i', getInt<&O::mp3Volume>, setInt<&O::mp3Volume>);
    new TScriptProperty(n[28].name, 'i', getInt<&O::radioVolume>, setInt<&O::radioVolume>);
    new TScriptProperty(n[29].name, 'i', getInt<&O::voiceVolume>, setVoiceVolume);
    new TScriptProperty(n[30].name, 'i', getInt<&O::sfxVolume>, setInt<&O::sfxVolume>);
    new TScriptProperty(n[31].name, 'i', getInt<&O::microActivationLevel>, setInt<&O::microActivationLevel>);
    new TScriptProperty(n[32].name, 'i', getInt<&O::microVolumeFactor>, setMicroVolumeFactor);
    new TScriptProperty(n[33].name, 'b', getFlag<&O::microActivateByVolume>,
                        setFlag<&O::microActivateByVolume>);
    new TScriptProperty(n[34].name, 'i', getInt<&O::voiceCodec>, setInt<&O::voiceCodec>);
    new TScriptProperty(n[35].name, 'i', getInt<&O::microInputDevice>, setInt<&O::microInputDevice>);
    new TScriptProperty(n[36].name, 's', getText<&O::defaultGuiStyle>, setDefaultGuiStyle);
    new TScriptProperty(n[37].name, 's', getText<&O::screenShotFormat>, setText<&O::screenShotFormat>);
    new TScriptProperty(n[38].name, 's', getText<&O::windowMode>, setWindowMode);
    new TScriptProperty(n[39].name, 's', getText<&O::fullScreenMode>, setFullScreenMode);
    new TScriptProperty(n[40].name, 'i', getInt<&O::resolution>, setInt<&O::resolution>);
    new TScriptProperty(n[41].name, 'f', getFloat<&O::visibleDistance>, setFloat<&O::visibleDistance>);
    new TScriptProperty(n[42].name, 'f', getFloat<&O::fogDistance>, setFloat<&O::fogDistance>);
    new TScriptProperty(n[43].name, 'f', getFloat<&O::detailFactor>, setFloat<&O::detailFactor>);
    new TScriptProperty(n[44].name, 'f', getFloat<&O::mouseSensitivity>, setFloat<&O::mouseSensitivity>);
    // The last index is preferenceVariableCount - 1. A new variable needs the count raised, a name
    // added to the table and a line here with the matching index.
    new TScriptProperty(n[45].name, 'b', getFlag<&O::lockArrays>, setFlag<&O::lockArrays>);
}
