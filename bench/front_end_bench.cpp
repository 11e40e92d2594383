// How the front ends' own work grows with the input: reading the components of a case (with the
// duplicate-ID check), reading a long array of objects, tying one warning per data set to its
// pair, and matching warnings against an allow file. Each runs at 10^3, 10^4 and 10^5 and states
// its fitted growth; a step from one size to the next should cost about ten times, not a hundred.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/engine.h"
#include "run/check/allow_list.h"

namespace engine = tobrix::engine;

namespace {

std::string components_case(std::int64_t n) {
    std::string s = R"({"components": [)";
    for (std::int64_t k = 0; k < n; ++k)
        s +=
            (k ? "," : "") + std::string(R"({"id": "C)") + std::to_string(k) + R"(", "charge": 0})";
    return s + R"(], "routines": ["VAQ003"]})";
}

void ReadComponents(benchmark::State& state) {
    const std::string text = components_case(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(engine::read_case(text, "bench"));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(ReadComponents)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

// An array of empty objects where components go: read whole, then refused at the first.
void ReadArrayOfObjects(benchmark::State& state) {
    std::string text = R"({"components": [)";
    for (std::int64_t k = 0; k < state.range(0); ++k) text += k ? ",{}" : "{}";
    text += "]}";
    for (auto _ : state) {
        try {
            engine::read_case(text, "bench");
        } catch (const engine::BadInput&) {
        }
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(ReadArrayOfObjects)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

// One electrolyte pair given differently in its two directions in every data set: a warning per
// data set, each tied to its pair.
void WarningPerDataSet(benchmark::State& state) {
    const std::int64_t sets = state.range(0);
    std::string first, second;
    for (std::int64_t k = 0; k < sets; ++k) {
        first += (k ? ", " : "") + std::string("0.25");
        second += (k ? ", " : "") + std::string("0.35");
    }
    const std::string text =
        R"({"components": [{"id": "H2O", "charge": 0}, {"id": "NA+", "charge": 1},
            {"id": "CL-", "charge": -1}], "data_sets": )" +
        std::to_string(sets) + R"(, "blocks": {"GMELCN": [
            {"pair": ["H2O", ["NA+", "CL-"]], "values": [)" +
        first + R"(]}, {"pair": [["NA+", "CL-"], "H2O"], "values": [)" + second +
        R"(]}]}, "routines": ["GM081"]})";
    const engine::Case c = engine::read_case(text, "bench");
    const engine::Library library(TOBRIX_BENCH_LIBRARY);
    for (auto _ : state) benchmark::DoNotOptimize(engine::run_case(c, library));
    state.SetComplexityN(sets);
}
BENCHMARK(WarningPerDataSet)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

// An allow file of n entries, each for its own pair, and one warning for each: every warning is
// looked up once.
void AllowEntries(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    std::string text;
    std::vector<engine::Warning> warnings;
    for (std::int64_t k = 0; k < n; ++k) {
        const std::string id = "C" + std::to_string(k);
        text += "GM081 4 " + id + " / (NA+ CL-)\n";
        engine::Warning w{};
        w.routine = "TOBRIX_GM081";
        w.number = 4;
        w.sides = {{id}, {"NA+", "CL-"}};
        w.issued = true;
        warnings.push_back(std::move(w));
    }
    for (auto _ : state) {
        const auto list = tobrix::check::AllowList::parse(text, "bench.allow");
        std::size_t allowed = 0;
        for (const engine::Warning& w : warnings) allowed += list.allows(w, "db/case.json");
        benchmark::DoNotOptimize(allowed);
    }
    state.SetComplexityN(n);
}
BENCHMARK(AllowEntries)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
