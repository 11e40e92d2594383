// The check's child pool on its own: every way a job can end, as the parent sees it.
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <new>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include "run/check/child_pool.h"

namespace {

using tobrix::check::ChildEnding;
using tobrix::check::Finished;
using Kind = ChildEnding::Kind;

// One job and the ending expected for it. The work is a plain function pointer, so the lambdas in
// the table cannot capture anything.
struct Job {
    const char* name;
    std::string (*work)();
    Kind kind;
    int code;
    std::string bytes; // what the parent gets; for a lost worker, how it ended
};

// Must stay above the table, which copies it into an expected result while being initialised;
// objects in one file are initialised in order.
const std::string big(200 * 1024 + 7, 'x'); // more than one pipe's and one read's worth

const Job jobs[] = {
    {"returns bytes", [] { return std::string("a\0b", 3); }, Kind::Exited, 0,
     std::string("a\0b", 3)},
    {"returns nothing", [] { return std::string(); }, Kind::Exited, 0, ""},
    {"returns more than 64 KiB", [] { return big; }, Kind::Exited, 0, big},
    {"throws", []() -> std::string { throw std::runtime_error("no"); }, Kind::Exited,
     tobrix::check::kWorkThrew, ""},
    {"runs out of memory", []() -> std::string { throw std::bad_alloc(); }, Kind::OutOfMemory, 0,
     ""},
    {"calls _exit(3)", []() -> std::string { _exit(3); }, Kind::Exited, 3, ""},
    {"raises SIGSEGV",
     []() -> std::string {
         std::signal(SIGSEGV, SIG_DFL); // past a sanitizer's handler
         raise(SIGSEGV);
         return "";
     },
     Kind::Signalled, SIGSEGV, ""},
    {"sleeps past the time limit",
     []() -> std::string {
         // Far beyond the 1 second limit the test sets; a job allowed to finish would show up as
         // Exited with "late".
         sleep(30);
         return "late";
     },
     Kind::TimedOut, 0, ""},
    {"kills its worker",
     []() -> std::string {
         // The child's parent is its worker. The child then waits instead of returning, so it
         // delivers no result of its own.
         kill(getppid(), SIGKILL);
         pause();
         return "";
     },
     Kind::WorkerLost, 0, "signal 9 (Killed)"},
};
constexpr std::size_t kJobs = sizeof jobs / sizeof jobs[0];

TEST(ChildPool, ReportsEveryWayAJobEnds) {
    // One worker for all nine jobs, a few sharing them, and more workers than jobs.
    for (std::size_t workers : {1, 3, 20}) {
        std::map<std::size_t, Finished> got;
        const bool whole = tobrix::check::run_in_children(
            kJobs, {workers, 1.0}, [](std::size_t i) { return jobs[i].work(); },
            [&](Finished&& f) {
                // Results are keyed by index, so the order of finishing does not matter; emplace
                // yields false if a job is reported twice.
                EXPECT_TRUE(got.emplace(f.index, std::move(f)).second) << "twice: " << f.index;
            });
        EXPECT_TRUE(whole);
        // Fatal, because got.at(i) below throws for a job that was never reported.
        ASSERT_EQ(got.size(), kJobs) << workers << " workers";
        for (std::size_t i = 0; i < kJobs; ++i) {
            const Finished& f = got.at(i);
            SCOPED_TRACE(std::string(jobs[i].name) + ", " + std::to_string(workers) + " workers");
            EXPECT_EQ(f.ending.kind, jobs[i].kind);
            EXPECT_EQ(f.ending.code, jobs[i].code);
            EXPECT_EQ(f.bytes, jobs[i].bytes);
            EXPECT_GE(f.seconds, 0);
        }
    }
}

TEST(ChildPool, AStopLeavesTheRestUnfinished) {
    volatile std::sig_atomic_t stop = 0;
    std::size_t done = 0;
    const bool whole = tobrix::check::run_in_children(
        50, {2, 10.0, 0.05, &stop},
        [](std::size_t i) -> std::string {
            // Jobs 0 and 1 return at once and the callback sets stop on the second result. The
            // other 48 must not reach the callback: a killed or timed-out one would fail the
            // Exited check or raise done above 2.
            if (i >= 2) sleep(30); // held until the stop kills it
            return "done";
        },
        [&](Finished&& f) {
            EXPECT_EQ(f.ending.kind, Kind::Exited);
            ++done;
            if (done == 2) stop = 1;
        },
        [] {});
    EXPECT_FALSE(whole);
    EXPECT_EQ(done, 2u);
}

TEST(ChildPool, AnEndlessTimeLimitIsNoLimit) {
    // 1e19 exceeds the largest 64-bit signed integer, about 9.22e18, even as whole seconds.
    // Infinity and NaN have no integer value at all, and NaN makes every ordered comparison false.
    for (double timeout : {1e19, __builtin_inf(), __builtin_nan("")}) {
        std::string bytes;
        tobrix::check::run_in_children(
            1, {1, timeout}, [](std::size_t) { return std::string("ran"); },
            [&](Finished&& f) {
                EXPECT_EQ(f.ending.kind, Kind::Exited) << timeout;
                bytes = f.bytes;
            });
        // Still empty if the callback was never called, so this also proves that the job was
        // reported.
        EXPECT_EQ(bytes, "ran") << timeout;
    }
}

} // namespace
