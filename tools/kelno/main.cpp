// The program's entry point. Until the client controller exists, it shows the foundation at
// work: it reads a text file of the data folder into a string list and prints the list back
// as a token list and as CSV.
#include "base/Log.h"
#include "base/TString.h"
#include "base/TStringList.h"
#include "startup/Startup.h"

#ifndef KELNO_DATA_DIR
#define KELNO_DATA_DIR "data"
#endif

int main() {
    installEngine();
    TString path = TString(KELNO_DATA_DIR) + "/welcome.txt";
    TStringList lines;
    lines.loadFromFile(path);
    if (lines.isEmpty()) {
        logMessage("Couldn't open " + path + " for reading!", 0.5, 0, 0, "files");
        return 1;
    }
    TString count;
    count.format(false, "%d lines read from %s", lines.count(), path.text());
    logMessage(count, 0, 0.5, 0, "files");
    for (int i = 0; i < lines.count(); ++i) {
        TString line;
        line.format(false, "%3d: %s", i + 1, lines.get(i).text());
        logMessage(line, 0, 0, 0, "engine");
    }
    logMessage("As a token list: " + lines.joinTokens(), 0, 0, 0, "engine");
    logMessage("As CSV: " + lines.joinCSV(), 0, 0, 0, "engine");
    return 0;
}
