/*
 * Installs itself as the log sink and copies each record into a list under a mutex, so messages
 * may arrive while a test reads. The destructor takes the sink away before the list is destroyed.
 */
#include "testing/LogCapture.h"

namespace testing_support {

LogCapture::LogCapture() {
    setLogToConsole(false);
    setLogSink(&LogCapture::sink, this);
}

LogCapture::~LogCapture() {
    setLogSink(nullptr, nullptr);
    setLogToConsole(true);
}

void LogCapture::sink(const LogRecord& record, void* context) {
    // context is the this pointer the constructor registered with the sink.
    auto* self = static_cast<LogCapture*>(context);
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->lines_.push_back({std::string(record.text.text(), record.text.length()), record.red, record.green,
                            record.blue, record.category});
}

std::vector<CapturedLine> LogCapture::lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

std::vector<std::string> LogCapture::texts() const {
    std::vector<std::string> out;
    // lines() takes the lock and returns a copy; locking here too would deadlock, as std::mutex is
    // not recursive.
    for (const auto& l : lines()) out.push_back(l.text);
    return out;
}

std::vector<std::string> LogCapture::texts(const std::string& category) const {
    std::vector<std::string> out;
    for (const auto& l : lines())
        if (l.category == category) out.push_back(l.text);
    return out;
}

void LogCapture::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
}

}  // namespace testing_support
