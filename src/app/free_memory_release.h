#pragma once

namespace zv {

// Hands the heap's free pages back to the system. A start builds and drops much on its way to
// the first list (the stored rooms read, their rows built); the allocator keeps what was freed
// in the middle of its heaps resident until it is told. Runs in a few milliseconds on the
// calling thread; does nothing where the allocator offers no such call.
void releaseFreeMemory();

// The same, a moment from now, once what the caller's work still drops on its way has gone
// (a list's rows rebuilt, a queued store write done): after a start's list is drawn, and after
// an initial sync is stored, when most of the answer's memory has just been freed.
void releaseFreeMemorySoon();

// Keeps the allocator's threshold for serving a request from a mapping of its own at a fixed,
// small size. Left to itself glibc raises the threshold up to 32 MB after the first large block
// is freed, and every later large temporary (a sync answer's lists, a model's rows) is carved
// from the heaps among what stays, leaving holes behind it. Called first thing as the app starts,
// before its allocations; does nothing where the allocator offers no such setting.
void fixLargeBlockThreshold();

} // namespace zv
