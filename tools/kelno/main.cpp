#include <cstdio>

#include "base/TString.h"

int main(int argc, char** argv) {
    TString line("kelno");
    std::puts(line.text());
    return 0;
}
