// Texts of the private-message formatting tests, also the seeds of fuzz/pm_format: waiting
// texts, history files and "smiliesdef.txt" contents.
#pragma once

namespace pm_seeds {

inline constexpr const char* kWaitingTexts[] = {
    "first,second",
    "\"\"\"hi\"\"\",\"\"\"\"",
    ",b",
    "a,,b",
    "\"x <KelnoMsg>#n</kelnomsg> y\"",
    "\"keep <kelnomsg>gone\"",
    "<kelnomsg>##n</kelnomsg>",
    "\"see www.a.org. :) http://b.c\"",
    "\"<img src=http://example.org/x.png> <b www.x\"",
};

inline constexpr const char* kHistoryFiles[] = {
    "You (Thu Dec 17 12:00:00 2026):\n\nhello\n\n---\n",
    "Opposite (Thu Dec 17 12:00:00 2026):\n\nback www.x\n\n---\nStaff:\n\nodd\n\n---\n",
};

inline constexpr const char* kSmileyFiles[] = {
    ":),smile.png\n:(,sad.png\n",
    ":,colon.png\n:),smile.png\nno comma\n,empty.png\n",
};

}  // namespace pm_seeds
