// The bridge between the engine and the desktop's own user interface: typed text, the image and
// contact pickers (files dropped on the window), URLs, the preferred language and the screensaver.
#pragma once

#include "base/TString.h"

// UI thread: a file was dropped on the window; in the picker modes it becomes the picked image or
// contact. Other modes ignore it.
void bridgeFileDropped(const TString& path);
// UI thread: Escape or closing the window while a picker waits cancels it; true when it did.
bool bridgeCancel();

// Opens an http, https or mailto URL in the desktop's browser; others are logged and refused.
void openExternalURL(const TString& url);
// The user's first preferred language code ("en" without one).
TString getPreferredLanguage();
// Lets the screensaver run (true) or keeps it off (false).
void setAutoSuspendEnabled(bool enabled);

// Registers "selectAddressBookContact" and "setAutoSuspendEnabled" and fills the bridge's
// ShellHooks entries (installPlatform).
void installBridge();
