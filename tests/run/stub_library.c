/* A library holding one routine only: tobrix-run must refuse a case that names another. */
#include <stdint.h>

__attribute__((visibility("default"))) void TOBRIX_VAQ003(const int64_t* s) {
    (void)s;
}
