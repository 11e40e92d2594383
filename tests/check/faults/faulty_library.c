/* A library whose routines misbehave, for the check mode's tests only: VAQ003 never returns and
 * GMSA81 aborts. The check must report both and carry on. */
#include <stdlib.h>
#include <stdint.h>
#include <unistd.h>

__attribute__((visibility("default"))) void TOBRIX_VAQ003(const int64_t* s) {
    (void)s;
    for (;;) pause();
}

__attribute__((visibility("default"))) void TOBRIX_GMSA81(const int64_t* s) {
    (void)s;
    abort();
}
