// The parts of the output, kept in an unnamed temporary file until they can be written in path
// order. Held in memory instead, they would make every later fork copy the page tables of a heap
// that grows with the database.
#pragma once

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace tobrix::check {

class PartSpool {
  public:
    explicit PartSpool(std::size_t count); // throws std::runtime_error
    ~PartSpool();
    PartSpool(const PartSpool&) = delete;
    PartSpool& operator=(const PartSpool&) = delete;

    // Part `k` (replacing any given before).
    void put(std::size_t k, const std::string& part);
    // The size of part `k` (0 if none was put).
    std::size_t size(std::size_t k) const { return extents_[k].size; }
    // Writes part `k` (nothing if none was put).
    void copy(std::size_t k, std::ostream& out);

  private:
    struct Extent {
        long offset = 0;
        std::size_t size = 0;
    };
    std::FILE* file_;
    long end_ = 0;
    std::vector<Extent> extents_;
};

} // namespace tobrix::check
