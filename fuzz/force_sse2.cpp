// Linked into a copy of a fuzz target built from the library's objects: every routine takes the
// SSE2 path, which the CPU's own choice never takes on a machine with AVX2.
#include "common/vector_isa.h"

namespace {

const tobrix::isa::Isa kForced = tobrix::isa::force(tobrix::isa::Isa::sse2);

} // namespace
