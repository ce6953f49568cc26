// klevel FILE
//
// A level inspector for level makers and scripted checks: loads one level file (binary or text)
// offline into a fresh level and prints its format, its tile layers, its links and the NPC lines
// the reader found (see LevelReport.h for the exact form); a ".kmap" file is read as a world map
// instead and described by MapReport.h. What the reader reports about a
// damaged file goes to standard error. A file that cannot be read: "klevel: FILE: reason" and
// exit status 1; a command line not understood: exit status 2.
#include <cstdio>
#include <string>

#include "base/Log.h"
#include "base/TString.h"
#include "startup/Startup.h"
#include "tools/kasm/InputFiles.h"
#include "tools/klevel/LevelReport.h"
#include "tools/klevel/MapReport.h"

namespace {

// Log lines would mix with the report: they go to standard error.
void logToStandardError(const LogRecord& record, void*) {
    std::fprintf(stderr, "%s\n", record.text.text());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '\0' || argv[1][0] == '-') {
        std::fputs("usage: klevel FILE\n", stderr);
        return 2;
    }
    const std::string path = argv[1];
    std::string bytes, reason;
    if (!kasm::readInputFile(path, bytes, reason)) {
        std::fprintf(stderr, "klevel: %s: %s\n", path.c_str(), reason.c_str());
        return 1;
    }
    if (bytes.size() > size_t(TString::maxLength)) {
        std::fprintf(stderr, "klevel: %s: too large for a level file\n", path.c_str());
        return 1;
    }
    setLogSink(logToStandardError, nullptr);
    setLogToConsole(false);
    installEngine();
    const bool isMap =
        path.size() >= 5 && TString(path.c_str() + path.size() - 5).equalsNoCase(TString(".kmap"));
    std::string report;
    if (isMap) {
        if (!klevel::mapReport(path, report)) {
            std::fprintf(stderr, "klevel: %s: not read as a map\n", path.c_str());
            return 1;
        }
    } else {
        report = klevel::levelReport(bytes, path);
    }
    std::fwrite(report.data(), 1, report.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
