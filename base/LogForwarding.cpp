#include "base/LogForwarding.h"

#include "base/FileSystem.h"
#include "base/TList.h"
#include "base/hooks.h"

namespace {

// Never destroyed: records may be queued and forwarded until the very end of the run.
struct LogForwardingState {
    TList queue;
    TString consoleLogName{"game_console.log"};
    bool forwarding = false;
};

LogForwardingState& state() {
    static LogForwardingState* instance = new LogForwardingState;
    return *instance;
}

void deleteRecords(TList& records) {
    for (int i = 0; i < records.count(); ++i) delete static_cast<TLogRecord*>(records.get(i));
    records.clear();
}

}  // namespace

TList& logRecordQueue() {
    return state().queue;
}

const TString& consoleLogFileName() {
    return state().consoleLogName;
}

void deleteConsoleLog() {
    // Without a user folder the name alone would point into the working folder.
    const TString& folder = getUserFolder();
    if (folder.isEmpty()) return;
    removeFile(folder + consoleLogFileName());
}

void queueLogRecord(const TString& text, double red, double green, double blue, const TString& category) {
    auto* record = new TLogRecord;
    record->text = text;
    record->red = red;
    record->green = green;
    record->blue = blue;
    record->category = category;
    state().queue.add(record);
}

void forwardLogMessages() {
    LogForwardingState& s = state();
    if (s.forwarding || s.queue.isEmpty()) return;
    if (!scriptEvents().catchesLogMessages()) return;

    s.forwarding = true;
    // The records leave the queue before the first delivery, so that a catcher that queues a
    // record meanwhile neither extends this walk nor loses its record when the queue is emptied.
    TList batch;
    batch.assign(&s.queue);
    s.queue.clear();
    for (int i = 0; i < batch.count(); ++i) {
        auto* record = static_cast<TLogRecord*>(batch.get(i));
        // The provider is asked afresh: a catcher may have changed it.
        scriptEvents().deliverLogRecord(*record);
        delete record;
    }
    s.forwarding = false;
}

void clearLogRecordQueue() {
    deleteRecords(state().queue);
}
