/*
 * Fills both tables by position, so each list must follow the member order of Implementation: the
 * nine routines before store2 share one pointer type, and two swapped entries would still compile
 * and test the wrong routine.
 */
#include "implementations.h"

#include "reference.h"
#include "tobrix/tobrix.h"

namespace tobrix::test {

const Implementation kLibrary{"Library",     TOBRIX_GM081,  TOBRIX_GM081E, TOBRIX_GM051E,
                              TOBRIX_GM05RK, TOBRIX_GM05SR, TOBRIX_GM18,   TOBRIX_GM18A,
                              TOBRIX_GMSA81, TOBRIX_VAQ003, TOBRIX_STORE2};

const Implementation kReference{"Reference",       reference::gm081,  reference::gm081e,
                                reference::gm051e, reference::gm05rk, reference::gm05sr,
                                reference::gm18,   reference::gm18a,  reference::gmsa81,
                                reference::vaq003, reference::store2};

} // namespace tobrix::test
