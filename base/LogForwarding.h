// The leftover console log file, and the queue that hands log records to scripts.
//
// The engine never writes a console log file; a file of that name left by an older program is
// deleted once at start-up. Log records put on the queue are delivered once per frame as the
// engine event "onLogMessage" ("sfffs": text, red, green, blue, category) on the current script
// universe. The console log itself (base/Log.h) queues nothing: its lines carry local paths that
// a server's scripts should not receive, so only callers that choose to queue a record do.
//
// The script universe is built above the foundation, so delivery goes through the script table
// of base/hooks.h, which installScript() fills. Until then records stay queued. Game thread only.
#pragma once

#include "base/TString.h"

class TList;

// One queued message: the arguments of logMessage.
struct TLogRecord {
    TString text;
    double red = 0;
    double green = 0;
    double blue = 0;
    TString category;
};

// The records waiting for delivery (TLogRecord*, owned by the queue), in queue order. Exists
// for the whole run.
TList& logRecordQueue();
// "game_console.log".
const TString& consoleLogFileName();

// Deletes user folder + "game_console.log"; a missing file, or no user folder yet, is not an
// error and logs nothing.
void deleteConsoleLog();

// Appends a record to the queue.
void queueLogRecord(const TString& text, double red, double green, double blue, const TString& category);

// Delivers every queued record, in queue order, in this one call, and frees them. Nothing
// happens (the records stay queued) while the delivery hooks say nobody catches the event, and
// while a delivery is running: a catcher that calls this again is not re-entered. Records queued
// during a delivery wait for the next call.
void forwardLogMessages();

// Deletes every queued record (tests).
void clearLogRecordQueue();
