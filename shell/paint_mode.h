// Where the web engine paints page content. Without a GPU render node the
// engine's GPU painter runs on Mesa's software rasteriser: its textures,
// glyph and path atlases and compiled shaders then sit in the web process's
// own memory, and painting is slower than the engine's CPU painter. The
// same holds for putting the painted layers together on screen: composited
// with GL on the software rasteriser, every changed frame is blended again
// by one rasteriser thread per core (a 640 x 480 call's two pictures cost
// about 7 s of CPU in every 10 s that way, against under 2 s drawn without
// GL). So without a GPU the engine paints on the CPU and does not composite
// with GL. Both the program and the start-up benchmark's minimal window
// apply this rule, so the two are measured alike. Header-only for that reason.
#pragma once

#include <glib.h>

#include <string>
#include <string_view>

#include "shell/gobject_ptr.h"

namespace shell {

inline constexpr const char* kCpuPaintingVariable = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";
inline constexpr const char* kNoGlCompositingVariable = "WEBKIT_DISABLE_COMPOSITING_MODE";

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

// True when the web processes paint on the CPU (by the rule below or by
// the user's own setting). Canvases then draw on the CPU too: an
// accelerated canvas would bring up the software GL context for itself alone.
inline bool paints_on_cpu() {
  const char* value = g_getenv(kCpuPaintingVariable);
  return value && *value && std::string_view(value) != "0";
}

// Lets the web processes started later paint on the CPU, and the engine
// draw the page without GL compositing, when GL is software only. A value
// the user set wins; one who asked for the GPU painter keeps compositing.
// Call it before any thread starts: it changes the environment the engine
// reads and the web processes inherit.
inline void prefer_cpu_painting_without_gpu(const std::string& dri_dir = "/dev/dri") {
  if (!gl_is_software(dri_dir)) return;
  g_setenv(kCpuPaintingVariable, "1", FALSE);
  if (paints_on_cpu()) g_setenv(kNoGlCompositingVariable, "1", FALSE);
}

}  // namespace shell
