#include "enrtl/gm05_setup.h"

#include "common/wrapping.h"
#include "host/host.h"
#include "host/slots.h"

namespace tobrix::enrtl {

namespace {

// The mode word with which model 05 is not set up here.
constexpr std::int64_t kNoSetupMode = 100;

// The sibling is handed the address of a mode cell that belongs to the routine, so the cell
// outlives the call. Each is constant-initialised and rewritten at the start of every call that
// uses it: no value carries from one call to the next.
constinit std::int64_t gm05rk_mode_cell = 0;
constinit std::int64_t gm05sr_mode_cell = 0;

void setup(const std::int64_t* s, std::int64_t* mode_cell, std::int64_t mode) noexcept {
    if (host::mode_word() == kNoSetupMode) return;
    *mode_cell = mode;
    const std::int64_t sets = *s;
    for (std::int64_t set = 0; set < sets; ++set) {
        // The sibling may change N, so the sections follow the N of the moment. With no
        // components every section starts at its block's first word.
        const std::int64_t n = host::component_count();
        const std::int64_t first = n > 0 ? wrap::mul(n, set) : 0;
        host::model05_setup(mode_cell, host::block(host::slot::charge).data() + first,
                            host::block(host::slot::model05_three_word).data() +
                                wrap::mul(3, first),
                            host::block(host::slot::model05_one_word).data() + first);
    }
}

} // namespace

void gm05rk(const std::int64_t* s) noexcept {
    setup(s, &gm05rk_mode_cell, 0);
}

void gm05sr(const std::int64_t* s) noexcept {
    setup(s, &gm05sr_mode_cell, 2);
}

} // namespace tobrix::enrtl
