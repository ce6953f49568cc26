/*
 * Records sit in one vector of owning pointers behind a mutex; appending, draining and putting
 * back each hold that mutex briefly.
 */
#include "platform/InputQueue.h"

#include <iterator>
#include <mutex>

namespace {

// Built on the first call, so it is ready even for a caller that runs during static
// initialisation.
std::mutex& queueLock() {
    static std::mutex lock;
    return lock;
}

std::vector<std::unique_ptr<TInputEvent>>& queued() {
    static std::vector<std::unique_ptr<TInputEvent>> records;
    return records;
}

}  // namespace

void queueInputEvent(std::unique_ptr<TInputEvent> event) {
    if (!event) return;
    // The game thread reads this text while the UI thread lets go of its copies: no shared buffer.
    event->text.makeUnique();
    std::lock_guard<std::mutex> hold(queueLock());
    queued().push_back(std::move(event));
}

std::vector<std::unique_ptr<TInputEvent>> takeInputEvents() {
    std::vector<std::unique_ptr<TInputEvent>> taken;
    std::lock_guard<std::mutex> hold(queueLock());
    // The swap leaves the queue empty at a cost independent of its length.
    taken.swap(queued());
    return taken;
}

void putBackInputEvents(std::vector<std::unique_ptr<TInputEvent>> records) {
    std::erase(records, nullptr);
    if (records.empty()) return;
    std::lock_guard<std::mutex> hold(queueLock());
    std::vector<std::unique_ptr<TInputEvent>>& waiting = queued();
    // With A, B returned and C waiting, this gives A, B, C.
    records.insert(records.end(), std::make_move_iterator(waiting.begin()),
                   std::make_move_iterator(waiting.end()));
    waiting.swap(records);
}

void clearInputQueue() {
    takeInputEvents();
}
