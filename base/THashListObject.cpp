/*
 * Defines the virtual destructor out of line, with only default member cleanup.
 */
#include "base/THashListObject.h"

THashListObject::~THashListObject() = default;
