#pragma once

namespace Ravelsund {

// Hands the memory the allocator keeps free back to the system. Work spread
// over many threads (a synchronisation's transfers, the repository's thread,
// the script engine) leaves free pages in each thread's arena, which the
// allocator keeps for later and which a long day of background work would
// otherwise pile up. Cheap enough to call after each such piece of work.
void returnFreeMemory();

} // namespace Ravelsund
