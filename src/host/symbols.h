// The host's and sibling libraries' blocks and routines, declared for the library and for every
// host by one public header, so the two cannot drift apart. The loader resolves them from the
// host process; this file and the rest of src/host are the only code that names them.
#pragma once

#include <tobrix/host.h>
