/*
 * Checks the log console from both ends: the bytes it writes to standard output, and the
 * structured lines a LogCapture receives. Colour and category reach the capture but are left out
 * of the written text. The thread test relies on each message being written as one unbroken line.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "base/Log.h"
#include "testing/LogCapture.h"
#include "testing/TempDir.h"

// Everything below is local to this file (the tests build in unity batches).
namespace log_test {

namespace {

// Runs `body` with standard output sent to a file and returns what was written.
template <typename Body>
std::string captureStdout(Body body) {
    // Redirects descriptor 1 for the whole process, so body must finish its output, including that
    // of its threads, before it returns.
    testing_support::TempDir dir;
    std::string path = dir.file("stdout.txt");
    int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    int saved = ::dup(STDOUT_FILENO);
    ::dup2(fd, STDOUT_FILENO);
    body();
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ::close(fd);
    return dir.read("stdout.txt");
}

TEST(Log, WritesOneLinePerMessageWithoutColourOrCategory) {
    std::string out = captureStdout([] {
        logMessage(TString("hello"), 1, 0, 0, "files");
        logMessage(TString(), 0, 0.5, 0, "net");
        // Eight characters go in, but the written line stops at the embedded null, giving "cut".
        logMessage(TString("cut\0here", 8), 0, 0, 0.5, "game");
    });
    EXPECT_EQ(out, "hello\n\ncut\n");
}

TEST(Log, SinkSeesColourAndCategory) {
    testing_support::LogCapture capture;
    logMessage(TString("Couldn't open x for reading!"), 0.5, 0, 0, "files");
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "Couldn't open x for reading!");
    EXPECT_EQ(lines[0].red, 0.5);
    EXPECT_EQ(lines[0].category, "files");
}

TEST(Log, LinesFromManyThreadsNeverInterleave) {
    const std::string line(300, 'x');
    std::string out = captureStdout([&] {
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < 200; ++i) logMessage(TString(line.c_str()), 0, 0, 0, "engine");
            });
        for (auto& th : threads) th.join();
    });
    // Splits the output at newlines and compares each piece with the full 300-character line, so a
    // mixed or torn write fails. Four threads of 200 messages give 800 lines.
    size_t count = 0, pos = 0;
    while (pos < out.size()) {
        size_t nl = out.find('\n', pos);
        ASSERT_NE(nl, std::string::npos);
        EXPECT_EQ(out.substr(pos, nl - pos), line);
        ++count;
        pos = nl + 1;
    }
    EXPECT_EQ(count, 800u);
}

}  // namespace

}  // namespace log_test
