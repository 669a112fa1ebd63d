#pragma once

namespace zv {

// Hands the heap's free pages back to the system. A start builds and drops much on its way to
// the first list (the stored rooms read, their rows built); the allocator keeps what was freed
// in the middle of its heaps resident until it is told. Runs in a few milliseconds on the
// calling thread; does nothing where the allocator offers no such call.
void releaseFreeMemory();

} // namespace zv
