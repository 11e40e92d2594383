/*
 * Keeps one status line on standard error up to date by returning to the start of the line and
 * drawing over it. update() draws, finish() erases, and the destructor calls finish() too. Nothing
 * is written unless the constructor found a capable terminal.
 */
#include "run/check/progress.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <unistd.h>

namespace tobrix::check {

namespace {

// A terminal that cannot move the cursor back would show every redraw.
bool capable_terminal() {
    const char* term = std::getenv("TERM");
    return isatty(STDERR_FILENO) == 1 && !(term && std::string_view(term) == "dumb");
}

} // namespace

Progress::Progress(std::size_t total, bool wanted)
    : total_(total), enabled_(wanted && capable_terminal()) {}

void Progress::update(std::size_t done) {
    if (!enabled_) return;
    done_ = done;
    const auto now = Clock::now();
    // The first call and the one with done == total_ pass the 100 ms limit, so even a short run
    // draws its line and the final count is shown.
    if (shown_ && now - drawn_ < std::chrono::milliseconds(100) && done != total_) return;
    drawn_ = now;
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    char left[48] = "";
    if (done > 0 && done < total_)
        std::snprintf(left, sizeof left, ", about %.0f s left",
                      elapsed / static_cast<double>(done) * static_cast<double>(total_ - done));
    std::fprintf(stderr, "\rtobrix-run check: %zu of %zu cases, %.1f s elapsed%s\033[K", done,
                 total_, elapsed, left);
    std::fflush(stderr);
    shown_ = true;
}

void Progress::finish() {
    if (!shown_) return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    shown_ = false;
}

} // namespace tobrix::check
