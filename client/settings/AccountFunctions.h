// The script functions of the login data and the options file: the nickname, the recent
// accounts, the account and password of the next login, and saving the options.
#pragma once

// Registers Zerazuzev_getEditNickName, Zerazuzev_getEditAccountNames, Zerazuzev_setNickName,
// Zerazuzev_setAccountName, getLoginAccountName, Zerazuzev_setPassWord and
// Zerazuzev_saveKelnoOptions in the global table; installClientSettings() calls it once.
void registerAccountFunctions();

// What Zerazuzev_saveKelnoOptions does: with a connection, a new UDP socket when the port or the
// UDP switch asks for one; the music stopped at MIDI volume 0 or less, every sound effect at
// effect volume 0 or less; then the options file written.
void saveKelnoOptions();
