/*
 * Turns the icon a page names, or the bytes sent with its command, into a small pixbuf. load_icon
 * picks the source: no name means the body, a data URL is decoded in memory, and anything else
 * must be an absolute path to a regular file. All three end in decode_icon, which scales as it
 * decodes. An empty result is a failure only when error is set.
 */
#include "shell/extensions/drag/drag_icon.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace shell::drag {
namespace {

// A drag icon file larger than this is surely not meant as one.
constexpr goffset kMaxIconFile = 16 * 1024 * 1024;

// Keeps the proportions: 1024x512 gives a scale of 0.25 and so 256x128. For 10000x10 the short
// side would round to 0, so it is held at 1.
void fit_size(GdkPixbufLoader* loader, int width, int height, gpointer) {
  if (width <= kMaxIconSide && height <= kMaxIconSide) return;
  const double scale = static_cast<double>(kMaxIconSide) / std::max(width, height);
  gdk_pixbuf_loader_set_size(loader, std::max(1, static_cast<int>(std::lround(width * scale))),
                             std::max(1, static_cast<int>(std::lround(height * scale))));
}

}  // namespace

std::optional<std::string> data_url_bytes(const std::string& url, std::string& error) {
  constexpr std::string_view kMarker = ";base64,";
  const size_t comma = url.find(',');
  // The marker must end at the first comma. In "data:image/png;base64,AAAA" the comma is at 21, so
  // the comparison starts at 21 - 7 = 14. The length test before it keeps that unsigned
  // subtraction from wrapping.
  if (url.rfind("data:", 0) != 0 || comma == std::string::npos || comma < kMarker.size() - 1 ||
      url.compare(comma - (kMarker.size() - 1), kMarker.size(), kMarker) != 0) {
    error = "the drag icon must be a base64 data URL or an absolute path";
    return std::nullopt;
  }
  const std::string payload = url.substr(comma + 1);
  // Checked by hand because g_base64_decode skips characters it doesn't know instead of reporting
  // them.
  for (char c : payload)
    if (!g_ascii_isalnum(c) && c != '+' && c != '/' && c != '=' && !g_ascii_isspace(c)) {
      error = "the drag icon's data URL is not valid base64";
      return std::nullopt;
    }
  gsize length = 0;
  std::unique_ptr<guchar, GFreeDeleter> decoded(g_base64_decode(payload.c_str(), &length));
  return std::string(reinterpret_cast<const char*>(decoded.get()), length);
}

GObjectPtr<GdkPixbuf> decode_icon(const std::string& bytes, std::string& error) {
  auto loader = adopt(gdk_pixbuf_loader_new());
  // Scale while decoding, so a huge picture is never held at full size.
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(fit_size), nullptr);
  GErrorPtr failure;
  const bool written =
      gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), failure.out());
  // A loader must be closed before it is released, even after a failed write. That write has
  // already filled failure, so close gets no error slot then.
  const bool closed = gdk_pixbuf_loader_close(loader.get(), written ? failure.out() : nullptr);
  GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
  if (!pixbuf) {
    error = "the drag icon is not an image we can read" + (failure ? ": " + failure.message() : std::string());
    return nullptr;
  }
  // The loader owns the pixbuf, so a reference is taken before the loader goes.
  return retain(pixbuf);
}

GObjectPtr<GdkPixbuf> load_icon(const std::optional<std::string>& image, const std::string& body, std::string& error) {
  if (!image) return body.empty() ? nullptr : decode_icon(body, error);
  if (image->rfind("data:", 0) == 0) {
    auto bytes = data_url_bytes(*image, error);
    return bytes ? decode_icon(*bytes, error) : nullptr;
  }
  if (!g_path_is_absolute(image->c_str())) {
    error = "the drag icon must be a base64 data URL or an absolute path";
    return nullptr;
  }
  GStatBuf info;
  if (g_stat(image->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    error = "no drag icon file at " + *image;
    return nullptr;
  }
  // Tested before reading, so an oversized file never fills memory; exactly 16777216 bytes still
  // passes.
  if (info.st_size > kMaxIconFile) {
    error = "the drag icon file is too large: " + *image;
    return nullptr;
  }
  gchar* contents = nullptr;
  gsize length = 0;
  GErrorPtr failure;
  const bool read = g_file_get_contents(image->c_str(), &contents, &length, failure.out());
  GCharPtr owned(contents);
  if (!read) {
    error = "cannot read the drag icon: " + failure.message();
    return nullptr;
  }
  // The length is passed on because image data may contain zero bytes.
  return decode_icon(std::string(owned.get(), length), error);
}

}  // namespace shell::drag
