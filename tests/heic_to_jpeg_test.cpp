// The HEIC command: photos made here (with heif-enc, and with libheif's
// encoder where a rotation or an Exif block must be stored) become upright
// JPEG files of their size inside the cache, with the camera's Exif minus
// its location; broken files and paths outside the cache are refused and
// leave nothing behind.
#include "src/heic_to_jpeg.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <libheif/heif.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "command_call.h"
#include "shell/app_paths.h"
#include "shell/gobject_ptr.h"
#include "src/command_router.h"

namespace halvoren {
namespace {

namespace fs = std::filesystem;
using shell::json;

struct Rgb {
  int r, g, b;
};
constexpr Rgb kRed{220, 20, 20};
constexpr Rgb kBlue{20, 20, 220};

// Left half red, right half blue.
shell::GObjectPtr<GdkPixbuf> two_colour(int width, int height) {
  auto pixbuf = shell::adopt(gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height));
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf.get());
  // A pixel takes three bytes here, but rows may be padded, so a row is found by the rowstride and
  // not by width * 3.
  const int stride = gdk_pixbuf_get_rowstride(pixbuf.get());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Rgb c = x < width / 2 ? kRed : kBlue;
      guchar* p = pixels + y * stride + x * 3;
      p[0] = c.r, p[1] = c.g, p[2] = c.b;
    }
  return pixbuf;
}

// A HEIC made by heif-enc from a two-colour PNG.
void heif_enc(const std::string& png, const std::string& heic, int width, int height) {
  shell::GErrorPtr error;
  // A failed ASSERT leaves only this helper, not the test that called it; the test then goes on
  // and meets the missing file.
  ASSERT_TRUE(gdk_pixbuf_save(two_colour(width, height).get(), png.c_str(), "png", error.out(), nullptr))
      << error.message();
  std::vector<std::string> args = {"heif-enc", "-q", "90", png, "-o", heic};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int status = 0;
  ASSERT_TRUE(g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr,
                           &status, error.out()))
      << error.message();
  // g_spawn_sync succeeds once the program could be run; whether it did its work shows only in the
  // exit status.
  ASSERT_TRUE(g_spawn_check_wait_status(status, nullptr)) << "heif-enc failed";
}

// A HEIC whose picture is stored sideways with a 90-degree clockwise rotation to apply (irot).
void rotated_heic(const std::string& heic, int width, int height) {
  heif_image* raw_image = nullptr;
  ASSERT_EQ(heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &raw_image).code,
            heif_error_Ok);
  // libheif objects need its own release functions. The raw pointer gets its owner right after the
  // call that fills it, so a later ASSERT can return without a leak.
  std::unique_ptr<heif_image, void (*)(const heif_image*)> image(raw_image, heif_image_release);
  ASSERT_EQ(heif_image_add_plane(image.get(), heif_channel_interleaved, width, height, 8).code, heif_error_Ok);
  int stride = 0;
  uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
  auto source = two_colour(width, height);
  for (int y = 0; y < height; ++y)
    std::copy_n(gdk_pixbuf_get_pixels(source.get()) + y * gdk_pixbuf_get_rowstride(source.get()), width * 3,
                plane + y * stride);

  std::unique_ptr<heif_context, void (*)(heif_context*)> context(heif_context_alloc(), heif_context_free);
  heif_encoder* raw_encoder = nullptr;
  ASSERT_EQ(heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &raw_encoder).code,
            heif_error_Ok);
  std::unique_ptr<heif_encoder, void (*)(heif_encoder*)> encoder(raw_encoder, heif_encoder_release);
  heif_encoder_set_lossy_quality(encoder.get(), 90);
  std::unique_ptr<heif_encoding_options, void (*)(heif_encoding_options*)> options(heif_encoding_options_alloc(),
                                                                                   heif_encoding_options_free);
  // This stores an instruction to turn the picture; the encoded pixels stay width by height. A 64
  // by 32 picture therefore becomes 32 by 64 once the rotation is applied.
  options->image_orientation = heif_orientation_rotate_90_cw;
  ASSERT_EQ(heif_context_encode_image(context.get(), image.get(), encoder.get(), options.get(), nullptr).code,
            heif_error_Ok);
  ASSERT_EQ(heif_context_write_to_file(context.get(), heic.c_str()).code, heif_error_Ok);
}

// A camera's Exif block in either byte order: IFD0 holds the maker (out of
// line), the orientation 6 and the GPS pointer; the GPS IFD holds the
// latitude reference (inline) and the latitude (three rationals, out of
// line). `cleaned` gives the block as it must arrive in the JPEG: GPS
// entries, their values and count zero, orientation 1, all else the same.
std::string camera_tiff(bool little, bool cleaned) {
  std::string out;
  // Writes the lowest size bytes of value in the chosen order. For 42 in two bytes, little takes
  // the shifts 0 and 8 and gives 2a 00, big takes 8 and 0 and gives 00 2a.
  const auto put = [&](std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
      const int shift = 8 * (little ? i : size - 1 - i);
      out.push_back(static_cast<char>(value >> shift & 0xff));
    }
  };
  const auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
    put(tag, 2), put(type, 2), put(count, 4), put(value, 4);
  };
  out += little ? "II" : "MM";
  put(42, 2);
  put(8, 4);  // IFD0 at 8: 3 entries, ends at 8 + 2 + 36 + 4 = 50
  put(3, 2);
  entry(0x010f, 2, 10, 50);  // Make at 50, 10 bytes
  // A 16-bit value sits in the first two bytes of the four-byte value field, with padding after
  // it. entry() would write the field as one number, which in big-endian order puts the 6 into the
  // last two bytes.
  put(0x0112, 2), put(3, 2), put(1, 4), put(cleaned ? 1 : 6, 2), put(0, 2);
  entry(0x8825, 4, 1, 60);  // the GPS IFD at 60
  put(0, 4);
  // The length 10 takes in the zero byte after the nine characters, so the name fills 50 to 59 and
  // the GPS IFD starts at 60.
  out.append("Camera X1", 10);
  // GPS IFD at 60: 2 entries, then the next-IFD link, the latitude at 90.
  put(cleaned ? 0 : 2, 2);
  if (cleaned) {
    // Two entries of 12 bytes become zeros instead of being cut out. The block keeps its length,
    // so no offset in it has to change.
    out.append(24, '\0');
  } else {
    entry(0x0001, 2, 2, 0);
    // The reference is text of two bytes and fits into the value field, so it starts at that
    // field's first byte in both byte orders.
    out[out.size() - 4] = 'N';
    entry(0x0002, 5, 3, 90);
  }
  put(0, 4);
  if (cleaned) {
    out.append(24, '\0');
  } else {
    // Three pairs of numerator and denominator, 52/1, 30/1 and 1234/100: 24 bytes from offset 90
    // on, so the block ends at 114.
    for (std::uint32_t part : {52u, 1u, 30u, 1u, 1234u, 100u}) put(part, 4);
  }
  return out;
}

// The TIFF block of the first Exif APP1 segment of a JPEG file, if any.
std::optional<std::string> exif_tiff_in(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const std::string jpeg((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::size_t at = 2;
  while (at + 4 <= jpeg.size() && static_cast<unsigned char>(jpeg[at]) == 0xff) {
    const auto marker = static_cast<unsigned char>(jpeg[at + 1]);
    // Compressed data follows the start-of-scan marker 0xda, so the chain of segments with lengths
    // ends there; 0xd9 ends the image.
    if (marker == 0xda || marker == 0xd9) break;
    const std::size_t length =
        std::size_t{static_cast<unsigned char>(jpeg[at + 2])} << 8 | static_cast<unsigned char>(jpeg[at + 3]);
    // The length counts its own two bytes but not the marker. After marker, length and the
    // six-byte identifier the TIFF block starts at + 10 and is length - 2 - 6 long: 122 gives the
    // 114 bytes of camera_tiff. The identifier's size is spelled out because a plain literal would
    // end at its first zero byte.
    if (marker == 0xe1 && jpeg.compare(at + 4, 6, std::string("Exif\0\0", 6)) == 0)
      return jpeg.substr(at + 10, length - 8);
    at += 2 + length;
  }
  return std::nullopt;
}

// A HEIC with `exif` stored as its Exif item.
void heic_with_exif(const std::string& heic, const std::string& exif) {
  heif_image* raw_image = nullptr;
  ASSERT_EQ(heif_image_create(48, 32, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &raw_image).code,
            heif_error_Ok);
  std::unique_ptr<heif_image, void (*)(const heif_image*)> image(raw_image, heif_image_release);
  ASSERT_EQ(heif_image_add_plane(image.get(), heif_channel_interleaved, 48, 32, 8).code, heif_error_Ok);
  int stride = 0;
  uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
  std::fill_n(plane, stride * 32, 128);

  std::unique_ptr<heif_context, void (*)(heif_context*)> context(heif_context_alloc(), heif_context_free);
  heif_encoder* raw_encoder = nullptr;
  ASSERT_EQ(heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &raw_encoder).code,
            heif_error_Ok);
  std::unique_ptr<heif_encoder, void (*)(heif_encoder*)> encoder(raw_encoder, heif_encoder_release);
  heif_image_handle* raw_handle = nullptr;
  ASSERT_EQ(heif_context_encode_image(context.get(), image.get(), encoder.get(), nullptr, &raw_handle).code,
            heif_error_Ok);
  std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)> handle(raw_handle, heif_image_handle_release);
  // The Exif belongs to one encoded picture, so this needs the handle from the encoding call. It
  // also has to come before the context is written out, or the file would lack it.
  ASSERT_EQ(
      heif_context_add_exif_metadata(context.get(), handle.get(), exif.data(), static_cast<int>(exif.size())).code,
      heif_error_Ok);
  ASSERT_EQ(heif_context_write_to_file(context.get(), heic.c_str()).code, heif_error_Ok);
}

Rgb pixel_at(GdkPixbuf* pixbuf, int x, int y) {
  const guchar* p = gdk_pixbuf_get_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf) + x * 3;
  return {p[0], p[1], p[2]};
}

// HEIC and JPEG are lossy here, so colours come back only roughly. The two test colours differ by
// 200 in red, so no pixel is near both: near kRed needs r above 170, near kBlue r below 70.
bool near(Rgb a, Rgb b) { return std::abs(a.r - b.r) < 50 && std::abs(a.g - b.g) < 50 && std::abs(a.b - b.b) < 50; }

std::vector<std::string> files_in(const fs::path& folder) {
  std::vector<std::string> names;
  // Iterating over a missing folder would throw. Here it counts as holding no files, so a refusal
  // passes whether or not the work folder was made.
  if (!fs::exists(folder)) return names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

class HeicToJpeg : public ::testing::Test {
 protected:
  void SetUp() override {
    cache_ = shell::AppPaths::for_identifier("org.halvoren.test").cache_dir;
    // Each case starts from an empty cache.
    fs::remove_all(cache_);
    fs::create_directories(cache_);
    work_ = fs::path(cache_) / kHeicWorkFolder;
  }

  std::string in_cache(const std::string& name) { return (fs::path(cache_) / name).string(); }

  // Unwraps the answer for tests that expect success. An error text is recorded as a failure, and
  // the empty ConvertedJpeg returned then lets the test go on to its own checks instead of
  // throwing.
  ConvertedJpeg converted(const std::string& input, std::uint32_t edge) {
    auto answer = convert_heic_to_jpeg(cache_, input, edge);
    if (auto* failure = std::get_if<std::string>(&answer)) ADD_FAILURE() << *failure;
    return std::holds_alternative<ConvertedJpeg>(answer) ? std::get<ConvertedJpeg>(answer) : ConvertedJpeg{};
  }

  std::string cache_;
  fs::path work_;
};

struct SizeCase {
  std::uint32_t edge;
  int width, height;
};

class HeicToJpegSizes : public HeicToJpeg, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(HeicToJpegSizes, BecomesAJpegInTheCacheWithinTheEdge) {
  const std::string heic = in_cache("photo.heic");
  heif_enc(in_cache("photo.png"), heic, 120, 90);
  const auto jpeg = converted(heic, GetParam().edge);

  EXPECT_EQ(fs::path(jpeg.path).parent_path(), work_);
  EXPECT_EQ(jpeg.width, GetParam().width);
  EXPECT_EQ(jpeg.height, GetParam().height);
  gchar* format_name = nullptr;
  int width = 0, height = 0;
  GdkPixbufFormat* format = gdk_pixbuf_get_file_info(jpeg.path.c_str(), &width, &height);
  ASSERT_NE(format, nullptr);
  // The format object belongs to gdk-pixbuf, but its name is a new string that the caller has to
  // free.
  format_name = gdk_pixbuf_format_get_name(format);
  EXPECT_STREQ(format_name, "jpeg");
  g_free(format_name);
  EXPECT_EQ(width, GetParam().width);
  EXPECT_EQ(height, GetParam().height);
  EXPECT_EQ(files_in(work_).size(), 1u) << "only the JPEG, no side file";
}

// An edge of 0 means no limit, and an edge at or above the longer side changes nothing, so photos
// are not enlarged. Otherwise the longer side becomes the edge: 60 gives a height of 90 * 60 / 120
// = 45, and 7 gives 5.25, which becomes 5.
INSTANTIATE_TEST_SUITE_P(Edges, HeicToJpegSizes,
                         ::testing::Values(SizeCase{0, 120, 90}, SizeCase{2560, 120, 90}, SizeCase{120, 120, 90},
                                           SizeCase{60, 60, 45}, SizeCase{7, 7, 5}));

TEST_F(HeicToJpeg, AppliesTheStoredRotationSoThePhotoIsUpright) {
  const std::string heic = in_cache("sideways.heic");
  rotated_heic(heic, 64, 32);
  const auto jpeg = converted(heic, 0);
  // The size checks have to be fatal: if the picture were still 32 rows high, reading row 56 below
  // would run past its pixels.
  ASSERT_EQ(jpeg.width, 32);
  ASSERT_EQ(jpeg.height, 64);

  shell::GErrorPtr error;
  auto pixbuf = shell::adopt(gdk_pixbuf_new_from_file(jpeg.path.c_str(), error.out()));
  ASSERT_TRUE(pixbuf) << error.message();
  // Turned clockwise, the left (red) half is on top.
  EXPECT_TRUE(near(pixel_at(pixbuf.get(), 16, 8), kRed));
  EXPECT_TRUE(near(pixel_at(pixbuf.get(), 16, 56), kBlue));
}

struct ExifCase {
  const char* name;
  bool little;
  std::string before;  // what the HEIC's Exif item holds before the TIFF block
};
void PrintTo(const ExifCase& c, std::ostream* os) { *os << c.name; }

class HeicExif : public HeicToJpeg, public ::testing::WithParamInterface<ExifCase> {};

// The Exif says orientation 6, yet the width stays 48, because the HEIC itself stores no rotation
// and the Exif value does not turn the pixels. The JPEG must say 1, or a viewer would turn the
// photo. The blocks are compared byte for byte, so a shifted offset fails too.
TEST_P(HeicExif, TheCamerasExifArrivesWithoutTheLocationAndUpright) {
  const std::string heic = in_cache("camera.heic");
  heic_with_exif(heic, GetParam().before + camera_tiff(GetParam().little, false));
  const auto jpeg = converted(heic, 0);
  ASSERT_EQ(jpeg.width, 48);

  const auto tiff = exif_tiff_in(jpeg.path);
  ASSERT_TRUE(tiff.has_value()) << "the JPEG has no Exif";
  EXPECT_EQ(*tiff, camera_tiff(GetParam().little, true));
  shell::GErrorPtr error;
  EXPECT_TRUE(shell::adopt(gdk_pixbuf_new_from_file(jpeg.path.c_str(), error.out()))) << error.message();
}

// The third case puts the six-byte identifier of a JPEG's Exif segment before the TIFF block. It
// has to be recognised, since a second copy in the JPEG would make the blocks differ.
INSTANTIATE_TEST_SUITE_P(Items, HeicExif,
                         ::testing::Values(ExifCase{"little_endian", true, ""}, ExifCase{"big_endian", false, ""},
                                           ExifCase{"after_the_exif_identifier", true, std::string("Exif\0\0", 6)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HeicToJpeg, APhotoWithoutExifGetsNone) {
  const std::string heic = in_cache("plain.heic");
  heif_enc(in_cache("plain.png"), heic, 40, 30);
  EXPECT_FALSE(exif_tiff_in(converted(heic, 0).path).has_value());
}

TEST_F(HeicToJpeg, ATruncatedFileErrsAndLeavesNothing) {
  const std::string heic = in_cache("whole.heic");
  heif_enc(in_cache("whole.png"), heic, 120, 90);
  const std::string cut = in_cache("cut.heic");
  fs::copy_file(heic, cut);
  fs::resize_file(cut, fs::file_size(heic) / 2);

  auto answer = convert_heic_to_jpeg(cache_, cut, 0);
  ASSERT_TRUE(std::holds_alternative<std::string>(answer));
  EXPECT_NE(std::get<std::string>(answer).find("could not be decoded"), std::string::npos)
      << std::get<std::string>(answer);
  EXPECT_TRUE(files_in(work_).empty());

  // The temporary stream closes at the end of this statement, so the text is written before the
  // converter reads the file.
  std::ofstream(in_cache("not-a-photo.heic")) << "plain text";
  EXPECT_TRUE(std::holds_alternative<std::string>(convert_heic_to_jpeg(cache_, in_cache("not-a-photo.heic"), 0)));
  EXPECT_TRUE(files_in(work_).empty());
}

TEST_F(HeicToJpeg, RefusesEveryPathOutsideTheCache) {
  const std::string home = g_get_home_dir();
  const std::string outside = home + "/outside.heic";
  heif_enc(home + "/outside.png", outside, 40, 30);
  fs::create_symlink(outside, in_cache("link.heic"));
  fs::create_directories(in_cache("folder.heic"));

  // Two of these begin with the cache folder yet lead elsewhere: the link resolves to a file
  // outside, and the dots climb out. The others include a relative path, a folder named like a
  // photo, a missing file and the cache folder itself. Each gets the same message.
  for (const std::string& path :
       {outside, in_cache("link.heic"), in_cache("../../outside.heic"), std::string("photo.heic"),
        in_cache("folder.heic"), in_cache("missing.heic"), cache_, std::string()}) {
    auto answer = convert_heic_to_jpeg(cache_, path, 0);
    ASSERT_TRUE(std::holds_alternative<std::string>(answer)) << path;
    EXPECT_EQ(std::get<std::string>(answer), "the HEIC file must lie in the program's cache folder") << path;
  }
  EXPECT_TRUE(files_in(work_).empty());
}

TEST_F(HeicToJpeg, AnswersThePageThroughTheRouter) {
  const std::string heic = in_cache("routed.heic");
  heif_enc(in_cache("routed.png"), heic, 120, 90);
  CommandRouter router("org.halvoren.test", nullptr);

  auto called = testing::call(router, "convert_heic_to_jpeg", json{{"path", heic}, {"edge", 60}});
  ASSERT_TRUE(called.handled);
  ASSERT_TRUE(called.answer.has_value());
  ASSERT_TRUE(called.answer->ok) << called.answer->error;
  EXPECT_EQ(called.answer->value["width"], 60);
  EXPECT_EQ(called.answer->value["height"], 45);
  EXPECT_TRUE(fs::exists(called.answer->value["path"].get<std::string>()));

  // The edge is required although 0 is a valid value: leaving it out gives an error naming the
  // command and the key, not a photo without a limit.
  auto refused = testing::call(router, "convert_heic_to_jpeg", json{{"path", heic}});
  ASSERT_TRUE(refused.answer.has_value());
  EXPECT_EQ(refused.answer->error, "command convert_heic_to_jpeg missing required key edge");
}

}  // namespace
}  // namespace halvoren
