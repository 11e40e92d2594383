// Memory an output will need, estimated before it is built, against what the process may still
// take: a document that cannot fit is refused with its size instead of ending in the kernel's
// out-of-memory killer (which also disturbs everything else on the machine).
#pragma once

#include <cstdint>
#include <string>

#include "engine/result.h"

namespace tobrix::run {

// Bytes the JSON document of `result` takes while it is built and written: about 128 bytes per
// final word, pair and change (the tree of values, its named form, and the text), measured on
// GM18 layouts; rounded up.
std::uint64_t json_document_bytes(const engine::Result& result);

// What this process may still allocate: the smaller of the memory the kernel reports available
// and what the address-space limit leaves; UINT64_MAX when neither is known.
std::uint64_t memory_available();

// "16.2 GiB", "310 MiB".
std::string memory_text(std::uint64_t bytes);

} // namespace tobrix::run
