// Records the level-file notices a test raises: the host takes the client's message boxes for the
// recorder's life, and which files were already told is forgotten at its start and end.
#pragma once

#include <string>
#include <vector>

#include "base/hooks.h"
#include "level/LevelFileNotice.h"
#include "testing/ScopedSeam.h"

namespace level_notice_test {

struct Notice {
    std::string title;
    std::string text;
    bool quit;
};

inline std::vector<Notice>& recordedNotices() {
    static std::vector<Notice> notices;
    return notices;
}

class LevelNoticeRecorder final : public HostProgram {
public:
    LevelNoticeRecorder() {
        forgetToldLevelFiles();
        recordedNotices().clear();
    }
    ~LevelNoticeRecorder() {
        forgetToldLevelFiles();
        recordedNotices().clear();
    }
    LevelNoticeRecorder(const LevelNoticeRecorder&) = delete;
    LevelNoticeRecorder& operator=(const LevelNoticeRecorder&) = delete;

    // The texts of the notices so far.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const Notice& notice : recordedNotices()) out.push_back(notice.text);
        return out;
    }
    void clear() { recordedNotices().clear(); }

private:
    bool showMessageBox(const TString& title, const TString& text, bool quit) override {
        recordedNotices().push_back({std::string(title.text(), size_t(title.length())),
                                     std::string(text.text(), size_t(text.length())), quit});
        return true;
    }

    ScopedSeam<HostProgram> host_{*this};
};

}  // namespace level_notice_test
