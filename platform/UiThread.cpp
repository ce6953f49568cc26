/*
 * Keeps one atomic function pointer, read once per request, that decides whether a function is
 * posted or run on the caller's thread.
 */
#include "platform/UiThread.h"

#include <atomic>

namespace {

std::atomic<UiThreadPoster> poster{nullptr};

}  // namespace

void runOnUiThreadAndWait(const std::function<void()>& function) {
    if (!function) return;
    UiThreadPoster post = poster.load(std::memory_order_acquire);
    if (post) {
        post(function);
    } else {
        function();
    }
}

void setUiThreadPoster(UiThreadPoster value) {
    poster.store(value, std::memory_order_release);
}
