#include "scriptlib/Install.h"

#include <new>

#include "base/hooks.h"
#include "script/TObjectCreator.h"
#include "scriptlib/LibraryFunctions.h"
#include "scriptlib/MRandomGeneratorProperties.h"
#include "scriptlib/MRandomLCG.h"
#include "scriptlib/MRandomR250.h"
#include "scriptlib/RandomGenerators.h"
#include "scriptlib/TRegion.h"

namespace {

// The foundation's random numbers come from the global generator, the machine's from
// randomDouble; the benchmark's regions are TRegions.
class ScriptLibraryServices final : public BuiltInLibrary {
public:
    int randomInt(int a, int b) override { return libraryRandomInt(a, b); }
    double randomDouble(double a, double b) override { return ::randomDouble(a, b); }
    void* newRegion() override { return new (std::nothrow) TRegion(); }
    void regionAddRect(void* region, double left, double top, double width, double height) override {
        if (region) static_cast<TRegion*>(region)->addRect({left, top, width, height});
    }
    void deleteRegion(void* region) override { delete static_cast<TRegion*>(region); }
};

// Made once; the tables, creators and entries live until the process ends.
void registerOnce() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    // The global generator takes the first default seed, whoever asks for a seed next.
    globalRandomGenerator();
    MRandomGeneratorProperties::get();
    MRandomGeneratorProperties::lcgTable();
    MRandomGeneratorProperties::r250Table();
    new TObjectCreator("MRandomLCG", createMRandomLCG);
    new TObjectCreator("MRandomR250", createMRandomR250);
    registerGlobalFunctions();
    registerPlayerFunctions();
    registerVectorFunctions();
    registerPathSearch();
    registerFormat2();
}

}  // namespace

void installScriptLib() {
    static ScriptLibraryServices library;
    Seam<BuiltInLibrary>::install(&library);
    registerOnce();
}
