// Where the web engine paints page content. Without a GPU render node the
// engine's GPU painter runs on Mesa's software rasteriser: its textures,
// glyph and path atlases and compiled shaders then sit in the web process's
// own memory, and painting is slower than the engine's CPU painter. Both
// the program and the start-up benchmark's minimal window apply this rule,
// so the two are measured with the same painter. Header-only for that reason.
#pragma once

#include <glib.h>

#include <string>
#include <string_view>

#include "shell/gobject_ptr.h"

namespace shell {

inline constexpr const char* kCpuPaintingVariable = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

// True when DRI_DIR holds a render node (renderD*), through which the
// engine reaches a hardware GPU.
inline bool has_gpu_render_node(const std::string& dri_dir) {
  const GBoxedPtr<GDir, g_dir_close> dir(g_dir_open(dri_dir.c_str(), 0, nullptr));
  if (!dir) return false;
  while (const char* name = g_dir_read_name(dir.get()))
    if (std::string_view(name).starts_with("renderD")) return true;
  return false;
}

// True when GL is software only: no render node, or software GL forced.
inline bool gl_is_software(const std::string& dri_dir) {
  const char* forced = g_getenv("LIBGL_ALWAYS_SOFTWARE");
  if (forced && *forced && std::string_view(forced) != "0") return true;
  return !has_gpu_render_node(dri_dir);
}

// Lets the web processes started later paint on the CPU when GL is
// software only. A value the user set wins. Call it before any thread
// starts: it changes the environment the web processes inherit.
inline void prefer_cpu_painting_without_gpu(const std::string& dri_dir = "/dev/dri") {
  if (gl_is_software(dri_dir)) g_setenv(kCpuPaintingVariable, "1", FALSE);
}

// True when the web processes paint on the CPU (by the rule above or by
// the user's own setting). Canvases then draw on the CPU too: an
// accelerated canvas would bring up the software GL context for itself alone.
inline bool paints_on_cpu() {
  const char* value = g_getenv(kCpuPaintingVariable);
  return value && *value && std::string_view(value) != "0";
}

}  // namespace shell
