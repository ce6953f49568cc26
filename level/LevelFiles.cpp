#include "level/TServerLevel.h"

// Placeholder until the level files land.

void TServerLevel::loadFromStream(TByteBuffer*) {}
void TServerLevel::readLinkLines(TByteBuffer*) {}
void TServerLevel::skipBaddyRecords(TByteBuffer*) {}
void TServerLevel::readNPCLines(TByteBuffer*, bool) {}
void TServerLevel::readHeightsSection(TByteBuffer*) {}
