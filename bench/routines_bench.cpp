// Every exported routine against the memory-traffic limit of its blocks.
//
// A model routine reads and writes every word of its blocks at least once, so nothing beats one
// pass that reads every word of the same blocks and writes it back in storage order. Each
// iteration restores the routine's input state, times that pass, restores again and times one
// call, so both start from the same cache state and every call does its full work. The counters:
//   words           words the routine must read or write
//   ns_per_word     time per call / words
//   GBps            words * 8 bytes / time per call
//   baseline_ns     time of the memory pass over the routine's blocks
//   baseline_words  words of those blocks (every word the routine could touch)
//   baseline_ns_per_word, baseline_GBps  the same for the pass over its own words
//   vs_baseline     time per call / time of the memory pass
//   ordered_ns, vs_ordered  (electrolyte routines) a pass over the pairs' words in the routine's
//                   visiting order, and time per call / its time
// A pass reads and writes each word once: its traffic is twice the bytes that GBps counts.
// The gate answers 0 and about one pair in 700 warns, so the host's message path stays a small
// part of the time. TOBRIX_STORE2 touches no store word: it is measured filling a table with the
// position of every element of one data set's packed block, against a pass over that table.
// The overhead/ benchmarks call each routine back to back at N = 3.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "host_states.h"
#include "tobrix/tobrix.h"
#include "tobrix_emu/emulator.h"

namespace {

namespace emu = tobrix::emu;
namespace tb = tobrix::bench;
using Clock = std::chrono::steady_clock;

constexpr std::int64_t kSizes[] = {12, 60, 240};
// Routines with N^3 blocks are measured at N = 120 as well. With four data sets their blocks
// need more words at N = 240 than the emulator's store holds: that run is reported as skipped.
constexpr std::int64_t kCubicSizes[] = {12, 60, 120, 240};
constexpr std::int64_t kDataSets[] = {1, 4};

double seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// The limit: reads every word of the blocks once and writes it back, in storage order.
void memory_pass(const std::vector<tb::StoreRange>& blocks) {
    emu::Word zero = 0;
    benchmark::DoNotOptimize(zero);
    emu::Word* store = emu::store();
    for (const tb::StoreRange& r : blocks) {
        emu::Word* p = store + r.offset;
        for (std::int64_t e = 0; e < r.words; ++e) p[e] ^= zero;
    }
    benchmark::ClobberMemory();
}

// The electrolyte routines' pairs in their visiting order, which the rules fix wherever a
// warning may be issued: reads both words of every pair and writes them back, pair by pair. The
// positions come from a list, read in storage order (4 bytes a word).
void ordered_pass(const std::vector<std::uint32_t>& order) {
    emu::Word zero = 0;
    benchmark::DoNotOptimize(zero);
    emu::Word* store = emu::store();
    for (const std::uint32_t e : order) store[e] ^= zero;
    benchmark::ClobberMemory();
}

std::int64_t total_words(const std::vector<tb::StoreRange>& blocks) {
    std::int64_t words = 0;
    for (const tb::StoreRange& r : blocks) words += r.words;
    return words;
}

// routine and baseline: seconds summed over the iterations.
void report(benchmark::State& st, std::int64_t words, std::int64_t pass_words, double routine,
            double baseline) {
    using benchmark::Counter;
    const double w = static_cast<double>(words), pw = static_cast<double>(pass_words);
    const double calls = static_cast<double>(st.iterations());
    st.counters["words"] = w;
    st.counters["ns_per_word"] = Counter(routine * 1e9 / w, Counter::kAvgIterations);
    st.counters["GBps"] = w * 8 * calls / routine / 1e9;
    st.counters["baseline_ns"] = Counter(baseline * 1e9, Counter::kAvgIterations);
    st.counters["baseline_words"] = pw;
    st.counters["baseline_ns_per_word"] = Counter(baseline * 1e9 / pw, Counter::kAvgIterations);
    st.counters["baseline_GBps"] = pw * 8 * calls / baseline / 1e9;
    st.counters["vs_baseline"] = routine / baseline;
}

void lay_out(const tb::HostCase& c, std::int64_t n, std::int64_t s) {
    emu::reset();
    emu::set_recording(false);
    c.lay_out(n, s);
}

void measure(benchmark::State& st, const tb::HostCase& c) {
    const std::int64_t n = st.range(0), s = st.range(1);
    try {
        lay_out(c, n, s);
    } catch (const std::length_error&) {
        st.SkipWithError("the emulator's store cannot hold these blocks");
        return;
    }
    const std::vector<tb::StoreRange> blocks = tb::laid_out_blocks();
    const std::int64_t end = blocks.back().offset + blocks.back().words;
    const std::vector<emu::Word> pristine(emu::store(), emu::store() + end);
    const auto restore = [&] {
        std::memcpy(emu::store(), pristine.data(), pristine.size() * sizeof(emu::Word));
    };
    const std::int64_t words = c.words(n, s);
    const std::vector<std::uint32_t> order =
        c.pair_order ? c.pair_order(n, s) : std::vector<std::uint32_t>{};
    double in_routine = 0, in_pass = 0, in_order = 0;
    for (auto _ : st) {
        if (words > 0) {
            restore();
            const auto p0 = Clock::now();
            memory_pass(blocks);
            in_pass += seconds(p0, Clock::now());
        }
        if (!order.empty()) {
            restore();
            const auto o0 = Clock::now();
            ordered_pass(order);
            in_order += seconds(o0, Clock::now());
        }
        restore();
        const auto t0 = Clock::now();
        c.routine(&s);
        const double t = seconds(t0, Clock::now());
        in_routine += t;
        st.SetIterationTime(t);
    }
    // A routine that only hands sections to the sibling touches no word: no limit to compare.
    if (words > 0) report(st, words, total_words(blocks), in_routine, in_pass);
    if (!order.empty()) {
        st.counters["ordered_ns"] =
            benchmark::Counter(in_order * 1e9, benchmark::Counter::kAvgIterations);
        st.counters["vs_ordered"] = in_routine / in_order;
    }
}

// Two positions per pair, in the electrolyte routines' visiting order: L calls per data set.
void measure_store2(benchmark::State& st) {
    const std::int64_t n = st.range(0);
    const std::int64_t nm = n / 3, nc = n / 3, na = n - 2 * (n / 3);
    const std::int64_t q = nm * nc * na, r3 = nc * (nc - 1) * na;
    const std::int64_t len = 2 * q + r3 + nc * na * (na - 1);
    emu::reset();
    emu::layout(179, len);
    const std::vector<tb::StoreRange> blocks = tb::laid_out_blocks();
    emu::Word* out = emu::store() + emu::offset(179);
    std::int64_t mode, i, j, k;
    const auto at = [&](std::int64_t e) {
        TOBRIX_STORE2(&mode, &i, &j, &k, out + e, &nm, &nc, &na, &q, &q, &r3);
    };
    double in_routine = 0, in_pass = 0;
    for (auto _ : st) {
        const auto p0 = Clock::now();
        memory_pass(blocks);
        in_pass += seconds(p0, Clock::now());
        const auto t0 = Clock::now();
        std::int64_t e = 0;
        for (std::int64_t m = 1; m <= nm; ++m)
            for (std::int64_t c = 1; c <= nc; ++c)
                for (std::int64_t a = 1; a <= na; ++a) {
                    mode = 3, i = a, j = c, k = m, at(e++);
                    mode = 4, i = c, j = a, at(e++);
                }
        for (std::int64_t c1 = 1; c1 <= nc; ++c1)
            for (std::int64_t c2 = c1 + 1; c2 <= nc; ++c2)
                for (std::int64_t a = 1; a <= na; ++a) {
                    mode = 2, i = c2, j = a, k = c1, at(e++);
                    i = c1, k = c2, at(e++);
                }
        for (std::int64_t a1 = 1; a1 <= na; ++a1)
            for (std::int64_t a2 = a1 + 1; a2 <= na; ++a2)
                for (std::int64_t c = 1; c <= nc; ++c) {
                    mode = 1, i = a2, j = c, k = a1, at(e++);
                    i = a1, k = a2, at(e++);
                }
        benchmark::ClobberMemory();
        const double t = seconds(t0, Clock::now());
        in_routine += t;
        st.SetIterationTime(t);
    }
    report(st, len, total_words(blocks), in_routine, in_pass);
}

// Back-to-back calls at N = 3: after the first call the state is the routine's fixed point,
// so what remains is the cost of entering, classifying and leaving.
void overhead(benchmark::State& st, const tb::HostCase& c) {
    const std::int64_t s = 1;
    lay_out(c, 3, s);
    for (auto _ : st) {
        c.routine(&s);
        benchmark::ClobberMemory();
    }
}

void overhead_store2(benchmark::State& st) {
    const std::int64_t mode = 2, i = 1, j = 1, k = 2, nm = 1, nc = 2, na = 1, r1 = 2, r3 = 2;
    std::int64_t result = 0;
    for (auto _ : st) {
        TOBRIX_STORE2(&mode, &i, &j, &k, &result, &nm, &nc, &na, &r1, &r1, &r3);
        benchmark::DoNotOptimize(result);
    }
}

void register_all() {
    const auto sizes = [](benchmark::internal::Benchmark* b, std::span<const std::int64_t> ns) {
        b->ArgNames({"N", "S"});
        for (std::int64_t s : kDataSets)
            for (std::int64_t n : ns) b->Args({n, s});
        b->UseManualTime()->Unit(benchmark::kMicrosecond);
    };
    for (const tb::HostCase& c : tb::host_cases())
        sizes(benchmark::RegisterBenchmark(c.name, measure, c),
              c.cubic ? std::span<const std::int64_t>(kCubicSizes) : kSizes);
    auto* store2 = benchmark::RegisterBenchmark("STORE2", measure_store2);
    store2->ArgName("N");
    for (std::int64_t n : kSizes) store2->Arg(n);
    store2->UseManualTime()->Unit(benchmark::kMicrosecond);

    for (const tb::HostCase& c : tb::host_cases())
        benchmark::RegisterBenchmark((std::string("overhead/") + c.name).c_str(), overhead, c)
            ->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("overhead/STORE2", overhead_store2)->Unit(benchmark::kNanosecond);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    register_all();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
