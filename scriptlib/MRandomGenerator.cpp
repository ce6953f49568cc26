/*
 * Scales integer draws to floats and seeds new generators, leaving the sequence itself to the
 * derived classes.
 */
#include "scriptlib/MRandomGenerator.h"

#include "scriptlib/RandomGenerators.h"

MRandomGenerator::MRandomGenerator(const TString& name) : TStaticVar(name) {}

float MRandomGenerator::randF() {
    return static_cast<float>(randI()) * (1.0f / 2147483648.0f);
}

void MRandomGenerator::seedWithDefault() {
    setSeed(static_cast<int32_t>(takeDefaultSeed()));
}
