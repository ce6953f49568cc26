// A test's text output against a golden file checked in beside the test. KELNO_REWRITE_GOLDEN=1
// (the switch every golden of the project answers to) writes the file from this build instead and
// marks the test skipped: read the new file before committing it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace testing_support {

inline bool rewriteGoldens() {
    const char* rewrite = std::getenv("KELNO_REWRITE_GOLDEN");
    return rewrite && *rewrite && std::strcmp(rewrite, "0") != 0;
}

inline void expectMatchesGoldenFile(const std::string& text, const std::string& path) {
    if (rewriteGoldens()) {
        std::ofstream(path, std::ios::binary) << text;
        GTEST_SKIP() << "wrote " << path;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good()) << path << " is missing; KELNO_REWRITE_GOLDEN=1 writes it";
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(text, golden.str()) << "against " << path;
}

}  // namespace testing_support
