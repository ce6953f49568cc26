// TVarWrapper: a second object that shows another object's dynamic variables.
//
// The wrapper borrows the wrapped object's variable table: member operations on the wrapper
// reach the wrapped object's variables, while value writes are ignored (the wrapper is native
// and its class table allows none). The table stays the wrapped object's; deleting the wrapper
// leaves it intact. The wrapped object must outlive the wrapper, and so must its table: an
// assignment into the wrapped object, or clearing its own script variables, gives it a new table
// and frees the one the wrapper shows.
#pragma once

#include "script/TKelnoVar.h"

class TVarWrapper : public TKelnoVar {
public:
    // Named like wrapped; native, value kind object. Null wraps nothing (no variable table).
    explicit TVarWrapper(TKelnoVar* wrapped);
    // Lets go of the borrowed table before the base destructor would delete it.
    ~TVarWrapper() override;

    // The borrowed table is the wrapped object's: the script variables are deleted inside it
    // rather than by swapping in a new table, which would free the table under the wrapped
    // object.
    void clearScriptVars() override;
};
