#include "shell/heap_trim.h"

#include <glib.h>
#include <malloc.h>

namespace shell {
namespace {

constexpr guint kQuietMs = 1500;

// Main loop only: the pending trim's source id, 0 when none.
guint pending_trim = 0;

gboolean trim_now(gpointer) {
  pending_trim = 0;
  malloc_trim(0);
  return G_SOURCE_REMOVE;
}

}  // namespace

void trim_heap_soon(std::size_t text_size) {
  if (text_size < kLargeBridgeText) return;
  if (pending_trim != 0) g_source_remove(pending_trim);
  pending_trim = g_timeout_add(kQuietMs, trim_now, nullptr);
}

}  // namespace shell
