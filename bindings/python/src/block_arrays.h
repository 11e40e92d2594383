// A block as the routines left it, as a NumPy array in its named shape. The engine names every
// element (data set, the components of its sides, coefficient, word or field); the array has one
// axis for each of these:
//   per-component values    (N,) or (S, N), and (S, N, K) with K coefficients or words;
//   component matrices      (S, N, N), [s, i, j] the value of pair i-j; (S, N, N, 5) and the
//                           NRTL records (S, N, N, 8); triples (S, N, N, N);
//   packed electrolyte pairs (S, L), one data set's L pairs in store order; block_sides() names
//                           them.
// A word that holds the marker holds `missing` in the array: the marker itself, for exactly the
// words the host holds, or NaN, for arrays that NumPy can average.
#pragma once

#include <string>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "engine/case_model.h"
#include "engine/result.h"

namespace tobrix::python {

pybind11::array_t<double> block_array(const engine::FinalBlock& block, const engine::Case& c,
                                      double missing);

// The sides of each element of one data set's part of the block, in store order.
std::vector<std::vector<engine::Side>> block_sides(const engine::FinalBlock& block,
                                                   const engine::Case& c);

} // namespace tobrix::python
