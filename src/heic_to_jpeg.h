// HEIC and HEIF photos the web engine cannot decode, turned into JPEG files:
// decoded with libheif (the primary image, its rotation, mirroring and crop
// applied, so the result is upright), scaled to a longest side and written
// at quality 90, with the camera's Exif block minus its location and with
// the orientation upright. Input and output lie inside the program's cache folder
// only, judged on canonical paths.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace halvoren {

struct ConvertedJpeg {
  std::string path;
  int width = 0;
  int height = 0;
};

// The JPEG written, or the reason there is none (a text for the page).
using HeicConversion = std::variant<ConvertedJpeg, std::string>;

// The folder below the cache that holds the converted files.
inline constexpr const char* kHeicWorkFolder = "heic_convert";

// `input` must be a regular file below `cache_dir`; `max_edge` 0 keeps the
// photo's own size. The JPEG goes into cache_dir/heic_convert under a fresh
// name. On any failure no output file is left. Blocking (decoding takes a
// while): call it off the main loop.
HeicConversion convert_heic_to_jpeg(const std::string& cache_dir, const std::string& input, std::uint32_t max_edge);

}  // namespace halvoren
