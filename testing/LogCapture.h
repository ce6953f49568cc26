// Records every log message while it lives, and keeps them off standard output.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "base/Log.h"

namespace testing_support {

struct CapturedLine {
    std::string text;
    double red, green, blue;
    std::string category;
};

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<CapturedLine> lines() const;
    std::vector<std::string> texts() const;
    // Lines whose category is `category`.
    std::vector<std::string> texts(const std::string& category) const;
    void clear();

private:
    static void sink(const LogRecord& record, void* context);
    mutable std::mutex mutex_;
    std::vector<CapturedLine> lines_;
};

}  // namespace testing_support
