/*
 * Narrows the host's message gate and printer to the arguments that vary between messages.
 */
#include "host/host.h"

namespace tobrix::host {

namespace {
// The three trailing gate arguments are fixed.
constexpr std::int64_t kGateConst0 = 0;
constexpr std::int64_t kGateConst1 = 1;
constexpr std::int64_t kGateConst2 = 2;
} // namespace

// The host takes its arguments by address, so the fixed ones need named storage.
bool gate(const Word ident[2], const std::int64_t* cls, const std::int64_t* num) noexcept {
    return KEL_IRRCHK(ident, cls, num, &KEL_GLOBAL[10], &KEL_GLOBAL[7], &kGateConst0, &kGateConst1,
                      &kGateConst2) != 0;
}

void print_message(const std::int64_t* nlines) noexcept {
    KEL_ERRPRT(nlines);
}

} // namespace tobrix::host
