// A progress line on standard error, updated in place, when it is a terminal:
//   tobrix-run check: 1200 of 10000 cases, 3.4 s elapsed, about 25 s left
#pragma once

#include <chrono>
#include <cstddef>

namespace tobrix::check {

class Progress {
  public:
    // Shows nothing unless `wanted` and standard error is a terminal that is not "dumb".
    Progress(std::size_t total, bool wanted);
    ~Progress() { finish(); }
    // Redraws, at most ten times a second.
    void update(std::size_t done);
    // Clears the line.
    void finish();

  private:
    using Clock = std::chrono::steady_clock;
    std::size_t total_, done_ = 0;
    bool shown_ = false, enabled_;
    Clock::time_point start_ = Clock::now(), drawn_{};
};

} // namespace tobrix::check
