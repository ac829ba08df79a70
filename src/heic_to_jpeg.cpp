#include "src/heic_to_jpeg.h"

#include <dlfcn.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <libheif/heif.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "shell/gobject_ptr.h"

namespace halvoren {
namespace {

// The decoder library is loaded on the first conversion, not at start: it
// pulls in the HEVC codecs, whose load alone keeps more than a megabyte of
// the program resident, and most runs never see a HEIC photo.
constexpr const char* kHeifLibrary = "libheif.so.1";

struct HeifApi {
  decltype(&heif_init) init = nullptr;
  decltype(&heif_context_alloc) context_alloc = nullptr;
  decltype(&heif_context_free) context_free = nullptr;
  decltype(&heif_context_read_from_file) context_read_from_file = nullptr;
  decltype(&heif_context_get_primary_image_handle) context_get_primary_image_handle = nullptr;
  decltype(&heif_image_handle_release) image_handle_release = nullptr;
  decltype(&heif_decoding_options_alloc) decoding_options_alloc = nullptr;
  decltype(&heif_decoding_options_free) decoding_options_free = nullptr;
  decltype(&heif_decode_image) decode_image = nullptr;
  decltype(&heif_image_get_width) image_get_width = nullptr;
  decltype(&heif_image_get_height) image_get_height = nullptr;
  decltype(&heif_image_get_plane_readonly) image_get_plane_readonly = nullptr;
  decltype(&heif_image_release) image_release = nullptr;
  decltype(&heif_image_handle_get_list_of_metadata_block_IDs) list_metadata = nullptr;
  decltype(&heif_image_handle_get_metadata_size) metadata_size = nullptr;
  decltype(&heif_image_handle_get_metadata) metadata = nullptr;
};

template <typename Function>
bool resolve(void* library, const char* name, Function& slot) {
  slot = reinterpret_cast<Function>(::dlsym(library, name));
  return slot != nullptr;
}

// The library's entry points, or null when it cannot be loaded. Loaded once
// and kept for the whole run, with its decoder plugins initialised.
const HeifApi* heif_api() {
  static const std::optional<HeifApi> api = []() -> std::optional<HeifApi> {
    void* library = ::dlopen(kHeifLibrary, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return std::nullopt;
    HeifApi loaded;
    const bool complete =
        resolve(library, "heif_init", loaded.init) && resolve(library, "heif_context_alloc", loaded.context_alloc) &&
        resolve(library, "heif_context_free", loaded.context_free) &&
        resolve(library, "heif_context_read_from_file", loaded.context_read_from_file) &&
        resolve(library, "heif_context_get_primary_image_handle", loaded.context_get_primary_image_handle) &&
        resolve(library, "heif_image_handle_release", loaded.image_handle_release) &&
        resolve(library, "heif_decoding_options_alloc", loaded.decoding_options_alloc) &&
        resolve(library, "heif_decoding_options_free", loaded.decoding_options_free) &&
        resolve(library, "heif_decode_image", loaded.decode_image) &&
        resolve(library, "heif_image_get_width", loaded.image_get_width) &&
        resolve(library, "heif_image_get_height", loaded.image_get_height) &&
        resolve(library, "heif_image_get_plane_readonly", loaded.image_get_plane_readonly) &&
        resolve(library, "heif_image_release", loaded.image_release) &&
        resolve(library, "heif_image_handle_get_list_of_metadata_block_IDs", loaded.list_metadata) &&
        resolve(library, "heif_image_handle_get_metadata_size", loaded.metadata_size) &&
        resolve(library, "heif_image_handle_get_metadata", loaded.metadata);
    if (!complete) {
      ::dlclose(library);
      return std::nullopt;
    }
    loaded.init(nullptr);
    return loaded;
  }();
  return api ? &*api : nullptr;
}

struct HeifContextFree {
  const HeifApi* api;
  void operator()(heif_context* context) const { api->context_free(context); }
};
struct HeifHandleRelease {
  const HeifApi* api;
  void operator()(const heif_image_handle* handle) const { api->image_handle_release(handle); }
};
struct HeifImageRelease {
  const HeifApi* api;
  void operator()(const heif_image* image) const { api->image_release(image); }
};
struct HeifOptionsFree {
  const HeifApi* api;
  void operator()(heif_decoding_options* options) const { api->decoding_options_free(options); }
};

std::optional<std::string> canonical(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  if (!real) return std::nullopt;
  return std::string(real.get());
}

bool is_below(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// The camera's Exif block travels into the JPEG as the page's own JPEG
// photos keep theirs: without the location, and with the orientation set
// upright, since the decoder has already turned the pixels.
namespace exif {

constexpr std::size_t kIdentifierSize = 6;               // "Exif" and two zero bytes
constexpr std::size_t kTiffStart = 4 + kIdentifierSize;  // after FF E1 and the length
constexpr std::uint16_t kGpsTag = 0x8825;
constexpr std::uint16_t kOrientationTag = 0x0112;

// Reads and writes the TIFF block's 16- and 32-bit fields in its byte order,
// refusing any field that would reach past the end of the block.
class Tiff {
 public:
  Tiff(std::string& bytes, std::size_t header) : bytes_(bytes), header_(header) {
    little_ = bytes.compare(header, 2, "II") == 0;
  }

  std::optional<std::uint32_t> read(std::size_t offset, int size) const {
    if (!fits(offset, size)) return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i) {
      const auto byte = static_cast<unsigned char>(bytes_[header_ + offset + (little_ ? size - 1 - i : i)]);
      value = value << 8 | byte;
    }
    return value;
  }
  void write16(std::size_t offset, std::uint16_t value) {
    if (!fits(offset, 2)) return;
    bytes_[header_ + offset + (little_ ? 0 : 1)] = static_cast<char>(value & 0xff);
    bytes_[header_ + offset + (little_ ? 1 : 0)] = static_cast<char>(value >> 8);
  }
  void zero(std::size_t offset, std::size_t size) {
    if (fits(offset, size)) std::fill_n(bytes_.begin() + static_cast<std::ptrdiff_t>(header_ + offset), size, '\0');
  }
  bool fits(std::size_t offset, std::size_t size) const {
    const std::size_t length = bytes_.size() - header_;
    return offset <= length && size <= length - offset;
  }

 private:
  std::string& bytes_;
  std::size_t header_;
  bool little_ = false;
};

// The byte size of one value of each TIFF field type; others count 1.
std::size_t type_size(std::uint32_t type) {
  switch (type) {
    case 3:
    case 8:
      return 2;
    case 4:
    case 9:
    case 11:
      return 4;
    case 5:
    case 10:
    case 12:
      return 8;
    default:
      return 1;
  }
}

// Empties the GPS IFD in place: its entries and their out-of-line values
// become zero bytes and its count 0, so every other offset stays valid.
void clear_gps(Tiff& tiff) {
  const auto ifd0 = tiff.read(4, 4);
  const auto count = ifd0 ? tiff.read(*ifd0, 2) : std::nullopt;
  if (!count) return;
  std::uint32_t gps = 0;
  for (std::uint32_t i = 0; i < *count; ++i) {
    const std::size_t entry = *ifd0 + 2 + std::size_t{i} * 12;
    if (!tiff.fits(entry, 12)) break;
    if (tiff.read(entry, 2) == kGpsTag) gps = tiff.read(entry + 8, 4).value_or(0);
  }
  const auto gps_count = gps ? tiff.read(gps, 2) : std::nullopt;
  if (!gps_count) return;
  for (std::uint32_t i = 0; i < *gps_count; ++i) {
    const std::size_t entry = gps + 2 + std::size_t{i} * 12;
    if (!tiff.fits(entry, 12)) break;
    const std::size_t size = type_size(*tiff.read(entry + 2, 2)) * *tiff.read(entry + 4, 4);
    if (size > 4) tiff.zero(*tiff.read(entry + 8, 4), size);
    tiff.zero(entry, 12);
  }
  tiff.write16(gps, 0);
}

void reset_orientation(Tiff& tiff) {
  const auto ifd0 = tiff.read(4, 4);
  const auto count = ifd0 ? tiff.read(*ifd0, 2) : std::nullopt;
  if (!count) return;
  for (std::uint32_t i = 0; i < *count; ++i) {
    const std::size_t entry = *ifd0 + 2 + std::size_t{i} * 12;
    if (!tiff.fits(entry, 12)) break;
    if (tiff.read(entry, 2) == kOrientationTag) tiff.write16(entry + 8, 1);
  }
}

// A HEIF Exif item: a 32-bit big-endian offset, then (after that many bytes)
// the TIFF block. Answers a whole JPEG APP1 segment, cleaned; nothing when
// the item holds no TIFF block or it is too large for one segment.
std::optional<std::string> app1_segment(const std::string& item) {
  if (item.size() < 4) return std::nullopt;
  std::uint32_t skip = 0;
  for (int i = 0; i < 4; ++i) skip = skip << 8 | static_cast<unsigned char>(item[i]);
  if (skip > item.size() - 4) return std::nullopt;
  const std::string_view tiff = std::string_view(item).substr(4 + skip);
  if (!tiff.starts_with(std::string_view("II*\0", 4)) && !tiff.starts_with(std::string_view("MM\0*", 4)))
    return std::nullopt;
  const std::size_t length = 2 + kIdentifierSize + tiff.size();
  if (length > 0xffff) return std::nullopt;

  std::string segment = {'\xff', '\xe1', static_cast<char>(length >> 8), static_cast<char>(length & 0xff)};
  segment.append("Exif\0\0", kIdentifierSize);
  segment.append(tiff);
  Tiff fields(segment, kTiffStart);
  clear_gps(fields);
  reset_orientation(fields);
  return segment;
}

// The segment goes right after the encoder's JFIF APP0 segment, or right
// after the start of the image when there is none.
std::string inserted(const std::string& jpeg, const std::string& segment) {
  std::size_t at = 2;
  if (jpeg.size() >= 6 && static_cast<unsigned char>(jpeg[2]) == 0xff && static_cast<unsigned char>(jpeg[3]) == 0xe0)
    at = std::min(jpeg.size(),
                  4 + (std::size_t{static_cast<unsigned char>(jpeg[4])} << 8 | static_cast<unsigned char>(jpeg[5])));
  return jpeg.substr(0, at) + segment + jpeg.substr(at);
}

}  // namespace exif

std::string heif_failure(const heif_error& error) {
  return std::string("the HEIC file could not be decoded: ") + (error.message ? error.message : "unknown error");
}

// The first Exif item of the image as the file stores it, or nothing.
std::optional<std::string> exif_item(const HeifApi& heif, const heif_image_handle* handle) {
  heif_item_id id = 0;
  if (heif.list_metadata(handle, "Exif", &id, 1) < 1) return std::nullopt;
  std::string item(heif.metadata_size(handle, id), '\0');
  if (item.empty() || heif.metadata(handle, id, item.data()).code != heif_error_Ok) return std::nullopt;
  return item;
}

struct Decoded {
  shell::GObjectPtr<GdkPixbuf> pixbuf;
  std::optional<std::string> exif;  // the cleaned APP1 segment
};

// The decoded primary image as an RGB pixbuf with its Exif, or the reason it failed.
std::variant<Decoded, std::string> decode(const std::string& path) {
  const HeifApi* heif = heif_api();
  if (heif == nullptr) return std::string("the HEIC decoder could not start");

  std::unique_ptr<heif_context, HeifContextFree> context(heif->context_alloc(), HeifContextFree{heif});
  if (!context) return std::string("the HEIC decoder could not start");
  heif_error error = heif->context_read_from_file(context.get(), path.c_str(), nullptr);
  if (error.code != heif_error_Ok) return heif_failure(error);

  heif_image_handle* raw_handle = nullptr;
  error = heif->context_get_primary_image_handle(context.get(), &raw_handle);
  std::unique_ptr<const heif_image_handle, HeifHandleRelease> handle(raw_handle, HeifHandleRelease{heif});
  if (error.code != heif_error_Ok) return heif_failure(error);

  std::unique_ptr<heif_decoding_options, HeifOptionsFree> options(heif->decoding_options_alloc(),
                                                                  HeifOptionsFree{heif});
  if (!options) return std::string("the HEIC decoder could not start");
  options->ignore_transformations = 0;
  heif_image* raw_image = nullptr;
  error = heif->decode_image(handle.get(), &raw_image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, options.get());
  std::unique_ptr<const heif_image, HeifImageRelease> image(raw_image, HeifImageRelease{heif});
  if (error.code != heif_error_Ok) return heif_failure(error);

  const int width = heif->image_get_width(image.get(), heif_channel_interleaved);
  const int height = heif->image_get_height(image.get(), heif_channel_interleaved);
  int stride = 0;
  const uint8_t* pixels = heif->image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  if (!pixels || width <= 0 || height <= 0) return std::string("the HEIC file holds no picture");

  auto pixbuf = shell::adopt(gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height));
  if (!pixbuf) return std::string("the photo is too large to convert");
  guchar* target = gdk_pixbuf_get_pixels(pixbuf.get());
  const int target_stride = gdk_pixbuf_get_rowstride(pixbuf.get());
  for (int row = 0; row < height; ++row)
    std::memcpy(target + static_cast<std::size_t>(row) * target_stride, pixels + static_cast<std::size_t>(row) * stride,
                static_cast<std::size_t>(width) * 3);
  auto item = exif_item(*heif, handle.get());
  return Decoded{std::move(pixbuf), item ? exif::app1_segment(*item) : std::nullopt};
}

// The pixbuf scaled so its longest side is at most `max_edge` (0: as it is).
shell::GObjectPtr<GdkPixbuf> scaled(shell::GObjectPtr<GdkPixbuf> pixbuf, std::uint32_t max_edge) {
  const int width = gdk_pixbuf_get_width(pixbuf.get());
  const int height = gdk_pixbuf_get_height(pixbuf.get());
  const int longest = std::max(width, height);
  if (max_edge == 0 || static_cast<std::uint32_t>(longest) <= max_edge) return pixbuf;
  const double scale = static_cast<double>(max_edge) / longest;
  const int to_width = std::max(1, static_cast<int>(std::lround(width * scale)));
  const int to_height = std::max(1, static_cast<int>(std::lround(height * scale)));
  return shell::adopt(gdk_pixbuf_scale_simple(pixbuf.get(), to_width, to_height, GDK_INTERP_HYPER));
}

// A fresh output name in the work folder, which must itself lie in the cache
// (not be a link to elsewhere).
std::optional<std::string> output_path(const std::string& cache) {
  const std::string folder = cache + "/" + kHeicWorkFolder;
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0 || canonical(folder) != folder) return std::nullopt;
  return folder + "/" + shell::take_string(g_uuid_string_random()) + ".jpg";
}

}  // namespace

HeicConversion convert_heic_to_jpeg(const std::string& cache_dir, const std::string& input, std::uint32_t max_edge) {
  const std::string outside = "the HEIC file must lie in the program's cache folder";
  if (input.empty() || input.front() != '/' || input.find('\0') != std::string::npos) return outside;
  const auto cache = canonical(cache_dir);
  const auto source = canonical(input);
  struct stat info {};
  if (!cache || !source || !is_below(*source, *cache) || ::stat(source->c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    return outside;

  auto decoded = decode(*source);
  if (auto* failure = std::get_if<std::string>(&decoded)) return std::move(*failure);
  auto& photo = std::get<Decoded>(decoded);
  auto pixbuf = scaled(std::move(photo.pixbuf), max_edge);
  if (!pixbuf) return std::string("the photo could not be scaled");

  const auto target = output_path(*cache);
  if (!target) return std::string("the cache folder cannot be written");
  const std::string& path = *target;
  // Written under a side name and renamed, so no half-written JPEG is ever found under its own.
  const std::string part = path + ".part";
  shell::GErrorPtr error;
  gchar* buffer = nullptr;
  gsize size = 0;
  if (!gdk_pixbuf_save_to_buffer(pixbuf.get(), &buffer, &size, "jpeg", error.out(), "quality", "90", nullptr))
    return "the JPEG could not be written: " + error.message();
  const shell::GCharPtr owned(buffer);
  std::string jpeg(buffer, size);
  if (photo.exif) jpeg = exif::inserted(jpeg, *photo.exif);
  if (!g_file_set_contents(part.c_str(), jpeg.data(), static_cast<gssize>(jpeg.size()), error.out())) {
    ::unlink(part.c_str());
    return "the JPEG could not be written: " + error.message();
  }
  if (::rename(part.c_str(), path.c_str()) != 0) {
    ::unlink(part.c_str());
    return std::string("the JPEG could not be written");
  }
  return ConvertedJpeg{path, gdk_pixbuf_get_width(pixbuf.get()), gdk_pixbuf_get_height(pixbuf.get())};
}

}  // namespace halvoren
