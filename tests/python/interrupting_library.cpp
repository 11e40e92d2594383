// A stand-in for libtobrix.so whose one routine, TOBRIX_VAQ003, does nothing but send its own
// process SIGINT, as a user's Ctrl-C would arrive in the middle of a run.
#include <csignal>
#include <cstdint>

extern "C" __attribute__((visibility("default"))) void TOBRIX_VAQ003(const std::int64_t*) {
    std::raise(SIGINT);
}
