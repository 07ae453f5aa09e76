#pragma once
// The VB error number a call fails with, 0 when it succeeds.
#include "korva/platform/VbError.h"

namespace korva {

inline int errorOf(auto&& f) {
    try {
        f();
    } catch (const VbError& e) {
        return e.number();
    }
    return 0;
}

} // namespace korva
