// TThreadSafeList: a TList with its own mutex, the one form in which data crosses threads.
//
// Every access to the items, reads included, happens while `mutex` is held. Items are heap
// records: the producer locks, adds one record and unlocks, keeping no copy; the consumer takes
// records out under the lock and deletes them after unlocking where it can, so the producer is
// never held up by the handling. No thread holds two of these mutexes at once.
#pragma once

#include <pthread.h>

#include "base/TList.h"

class TThreadSafeList : public TList {
public:
    TThreadSafeList();
    ~TThreadSafeList() override;

    // For std::lock_guard and std::unique_lock.
    void lock() { pthread_mutex_lock(&mutex); }
    void unlock() { pthread_mutex_unlock(&mutex); }

    // Non-recursive, default attributes.
    pthread_mutex_t mutex;
};
