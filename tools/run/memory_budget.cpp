/*
 * Estimates a JSON document's size from the number of items in a result, and separately works out
 * how much memory the process may still take. Both are plain byte counts, so a caller can compare
 * them and word the outcome with memory_text. The second figure rests on Linux's /proc files and
 * the address-space limit.
 */
#include "run/memory_budget.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>

#include <sys/resource.h>

namespace tobrix::run {

namespace {

constexpr std::uint64_t kBytesPerItem = 128;

// A "Name:   1234 kB" line of a /proc file, in bytes; 0 when absent.
std::uint64_t proc_field(const char* file, const std::string& name) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(name + ":", 0) == 0) {
            std::uint64_t kib = 0;
            // The count stays 0 when no number follows the colon, which callers see as an absent
            // field.
            std::sscanf(line.c_str() + name.size() + 1, "%lu", &kib);
            return kib * 1024;
        }
    return 0;
}

} // namespace

std::uint64_t json_document_bytes(const engine::Result& result) {
    std::uint64_t items = 0;
    for (const engine::FinalBlock& b : result.blocks) items += b.words.size();
    for (const engine::RoutineResult& r : result.routines)
        items += r.pairs.size() + r.changes.size() + r.warnings.size();
    return items * kBytesPerItem + (std::uint64_t{1} << 20);
}

std::uint64_t memory_available() {
    std::uint64_t available = proc_field("/proc/meminfo", "MemAvailable");
    if (available == 0) available = std::numeric_limits<std::uint64_t>::max();
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        // Memory already mapped counts against the limit; at or past it, 0 is left instead of a
        // wrapped-around huge number.
        const std::uint64_t used = proc_field("/proc/self/status", "VmSize");
        available =
            std::min<std::uint64_t>(available, limit.rlim_cur > used ? limit.rlim_cur - used : 0);
    }
    return available;
}

// MiB are rounded up, so 1 byte reads as "1 MiB"; GiB go to the nearest tenth.
std::string memory_text(std::uint64_t bytes) {
    char text[32];
    if (bytes >= (std::uint64_t{1} << 30))
        std::snprintf(text, sizeof text, "%.1f GiB", static_cast<double>(bytes) / (1 << 30));
    else
        std::snprintf(text, sizeof text, "%lu MiB",
                      static_cast<unsigned long>((bytes + (1 << 20) - 1) >> 20));
    return text;
}

} // namespace tobrix::run
