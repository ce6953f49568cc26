// The one message box of the client: the dialog the message-box start script builds, filled
// with a title and a rich-text body and pushed onto the main canvas. Game thread only.
#pragma once

#include "base/TString.h"
#include "client/hooks.h"

// The host's box when HostProgram::showMessageBox shows it; otherwise the built-in dialog. quitAfterClose
// marks the main canvas so that closing the box shuts the engine down and quits, and only when
// the box was shown: a canvas marked without a box would quit on the next dialog of any kind.
void showMessageBoxNow(const TString& title, const TString& text, bool quitAfterClose);
// The built-in dialog alone; whether it was pushed onto the main canvas. Nothing without one.
bool showMessageBoxDialog(const TString& title, const TString& text);
// What closing a marked box does (the canvas calls it when a dialog leaves a marked canvas): the
// engine shuts down, then the host is asked to quit.
void quitAfterMessageBox();
