#include "scriptlib/Install.h"

#include "base/hooks.h"
#include "script/TObjectCreator.h"
#include "scriptlib/LibraryFunctions.h"
#include "scriptlib/MRandomGeneratorProperties.h"
#include "scriptlib/MRandomLCG.h"
#include "scriptlib/MRandomR250.h"
#include "scriptlib/RandomGenerators.h"
#include "scriptlib/TRegion.h"

namespace {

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
    LibraryHooks& hooks = libraryHooks();
    addRandomHooks(hooks);
    addRegionHooks(hooks);
    registerOnce();
}
