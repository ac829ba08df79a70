// Giving freed heap memory back to the system after a large bridge message.
#pragma once

#include <cstddef>

namespace shell {

// Messages and answers at least this long leave holes in the heap when
// their parsed trees and texts are freed.
inline constexpr std::size_t kLargeBridgeText = 1 << 20;

// After a large message or answer: the allocator keeps freed blocks below
// the top of the heap for reuse, so one batch of thousands of rows would
// hold hundreds of MB for the rest of the run. Trims the heap once the
// main loop has been free of large texts for a moment (later calls push
// the trim back, so a burst of them is trimmed once).
void trim_heap_soon(std::size_t text_size);

}  // namespace shell
