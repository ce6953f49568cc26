#include "base/TThreadSafeList.h"

TThreadSafeList::TThreadSafeList() {
    pthread_mutex_init(&mutex, nullptr);
}

// The queues of the process live until it ends; a list that dies earlier must not be locked
// by anyone at that moment.
TThreadSafeList::~TThreadSafeList() {
    pthread_mutex_destroy(&mutex);
}
