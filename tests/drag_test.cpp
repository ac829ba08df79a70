// Drag-out and drag-in logic that needs no display: uri-lists, drag icons
// and the checks start_drag makes before it takes the pointer.
#include "shell/extensions/drag/drag.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "shell/extensions/drag/drag_icon.h"
#include "shell/extensions/drag/uri_list.h"
#include "tests/desktop_command_call.h"

namespace {

using shell::json;
using namespace shell::drag;

// ---- uri-lists -------------------------------------------------------------

struct UriListCase {
  const char* name;
  // The raw text of a drop, with its line ends and percent escapes still in place.
  std::string list;
  std::vector<std::string> paths;
};
void PrintTo(const UriListCase& c, std::ostream* os) { *os << c.name; }

class UriLists : public ::testing::TestWithParam<UriListCase> {};

TEST_P(UriLists, GiveLocalPathsOnly) { EXPECT_EQ(paths_from_uri_list(GetParam().list), GetParam().paths); }

// An entry that cannot be used is left out without spoiling the others: the list with "%zz" still
// gives "/ok". Order is kept, and surrounding blanks, comments and empty lines are skipped. A host
// of "localhost" counts as this machine, any other host does not. An escaped NUL or slash drops
// the entry, because decoding "a%2Fb" would turn one file name into two path components.
INSTANTIATE_TEST_SUITE_P(
    Drops, UriLists,
    ::testing::Values(UriListCase{"one_file", "file:///home/u/a.txt\r\n", {"/home/u/a.txt"}},
                      UriListCase{"escaped_space", "file:///tmp/with%20space.png\r\n", {"/tmp/with space.png"}},
                      UriListCase{"escaped_utf8", "file:///tmp/%ED%95%9C%EA%B8%80.txt", {"/tmp/한글.txt"}},
                      UriListCase{"several_in_order", "file:///b\r\nfile:///a\r\nfile:///c\r\n", {"/b", "/a", "/c"}},
                      UriListCase{"bare_line_ends", "file:///b\nfile:///a\n", {"/b", "/a"}},
                      UriListCase{"comments_and_blank_lines", "# from a file manager\r\n\r\n  file:///x  \r\n", {"/x"}},
                      UriListCase{
                          "web_links_dropped", "https://example.com/a.png\r\nfile:///k\r\nmailto:a@b\r\n", {"/k"}},
                      UriListCase{"localhost", "file://localhost/etc/hosts\r\n", {"/etc/hosts"}},
                      UriListCase{"other_machine", "file://fileserver/share/a\r\n", {}},
                      UriListCase{"hidden_nul", "file:///a%00b\r\n", {}},
                      UriListCase{"hidden_slash", "file:///a%2Fb\r\n", {}},
                      UriListCase{"bad_escape", "file:///a%zz\r\nfile:///ok\r\n", {"/ok"}},
                      UriListCase{"fragment", "file:///a#b\r\n", {}}, UriListCase{"empty", "", {}},
                      UriListCase{"only_text", "hello there", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// These names hold characters with a meaning of their own in a URI, such as "#", "?" and "%". Left
// unescaped, "#1" would be read back as a fragment and the path would be lost.
TEST(FileUris, RoundTripOddNames) {
  for (const std::string path : {"/tmp/a b.txt", "/tmp/#1 100%?.png", "/home/u/사진/고양이.jpg", "/tmp/a\\b"}) {
    const auto uri = uri_for_path(path);
    ASSERT_TRUE(uri) << path;
    EXPECT_EQ(paths_from_uri_list(*uri + "\r\n"), std::vector<std::string>{path}) << *uri;
  }
  EXPECT_FALSE(uri_for_path("relative/name.txt"));
}

// ---- drag icons ------------------------------------------------------------

std::string png_bytes(int width, int height) {
  auto pixbuf = shell::adopt(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height));
  // A new pixbuf's memory is not cleared, so it is filled to give the picture defined contents.
  // The color is written as red, green, blue and alpha.
  gdk_pixbuf_fill(pixbuf.get(), 0xd93025ff);
  gchar* buffer = nullptr;
  gsize size = 0;
  // A fatal assertion cannot be used here, because it returns without a value and this function
  // returns a string.
  EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf.get(), &buffer, &size, "png", nullptr, nullptr));
  // Takes over the buffer, which GLib allocated, so that it is freed after the bytes have been
  // copied into the result.
  shell::GCharPtr owned(buffer);
  // PNG data contains NUL bytes, so the length must be passed; building the string from the
  // pointer alone would cut it short.
  return std::string(buffer, size);
}

std::string data_url(const std::string& bytes) {
  shell::GCharPtr base64(g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size()));
  return std::string("data:image/png;base64,") + base64.get();
}

// Gives each test a directory of its own and removes it with its contents when the object goes out
// of scope.
class TempDir {
 public:
  TempDir() : path_(shell::take_string(g_dir_make_tmp("halvoren-drag-XXXXXX", nullptr))) {}
  ~TempDir() {
    // The overload with an error code is used because an exception leaving a destructor would end
    // the process.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string file(const std::string& name, const std::string& contents) const {
    const std::string path = path_ + "/" + name;
    // The temporary stream is closed at the end of this statement, so the contents are on file
    // before the path is returned.
    std::ofstream(path, std::ios::binary) << contents;
    return path;
  }

 private:
  std::string path_;
};

struct Size {
  int width, height;
};

// A missing icon counts as 0 by 0, so a failed load shows up as a wrong size and not as a null
// dereference.
Size size_of(const shell::GObjectPtr<GdkPixbuf>& icon) {
  return icon ? Size{gdk_pixbuf_get_width(icon.get()), gdk_pixbuf_get_height(icon.get())} : Size{0, 0};
}

// The sides differ, 96 by 64, so swapped width and height would be noticed. The second argument
// holds the raw request body, which is used when no image is named. With neither, the result is
// empty but the error stays empty too, which tells "no icon" apart from a failure.
TEST(DragIcons, ComeFromADataUrlAPathOrTheRawBytes) {
  TempDir dir;
  const std::string png = png_bytes(96, 64);
  std::string error;
  EXPECT_EQ(size_of(load_icon(data_url(png), "", error)).width, 96) << error;
  EXPECT_EQ(size_of(load_icon(dir.file("icon.png", png), "", error)).height, 64) << error;
  EXPECT_EQ(size_of(load_icon(std::nullopt, png, error)).width, 96) << error;
  EXPECT_FALSE(load_icon(std::nullopt, "", error)) << "no icon: the desktop's default one";
  EXPECT_EQ(error, "");
}

// The longer side is brought down to kMaxIconSide and the other follows in proportion: 1000 by 500
// keeps its two to one shape. The 30 by 3000 picture shows that the short side is computed from
// the same scale and comes out at 3.
TEST(DragIcons, LargePicturesAreScaledDownKeepingTheirShape) {
  std::string error;
  const Size wide = size_of(decode_icon(png_bytes(1000, 500), error));
  EXPECT_EQ(wide.width, kMaxIconSide);
  EXPECT_EQ(wide.height, kMaxIconSide / 2);
  const Size tall = size_of(decode_icon(png_bytes(30, 3000), error));
  EXPECT_EQ(tall.height, kMaxIconSide);
  EXPECT_EQ(tall.width, 3);
  const Size small = size_of(decode_icon(png_bytes(20, 10), error));
  EXPECT_EQ(small.width, 20) << "small icons are never enlarged";
}

struct BadIcon {
  const char* name;
  std::string image;
  // Only the beginning is compared, so details from the image library may follow it.
  const char* error_start;
};
void PrintTo(const BadIcon& c, std::ostream* os) { *os << c.name; }

class BadIcons : public ::testing::TestWithParam<BadIcon> {};

TEST_P(BadIcons, AreRefusedWithAReason) {
  std::string error;
  EXPECT_FALSE(load_icon(GetParam().image, "", error));
  EXPECT_EQ(error.rfind(GetParam().error_start, 0), 0u) << error;
}

// The rows fail at successive stages: the form of the URL, the base64 text, and then the decoding
// of the image. Text that is neither a data URL nor an absolute path is refused before a file is
// looked for.
INSTANTIATE_TEST_SUITE_P(
    Icons, BadIcons,
    ::testing::Values(
        BadIcon{"not_base64_url", "data:image/png,abc", "the drag icon must be a base64 data URL"},
        BadIcon{"junk_in_base64", "data:image/png;base64,<script>", "the drag icon's data URL is not valid base64"},
        BadIcon{"not_an_image", "data:image/png;base64,aGVsbG8gd29ybGQ=", "the drag icon is not an image"},
        BadIcon{"relative_path", "icons/a.png", "the drag icon must be a base64 data URL or an absolute path"},
        BadIcon{"missing_file", "/nonexistent/icon.png", "no drag icon file at /nonexistent/icon.png"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- start_drag refusals ---------------------------------------------------

class StartDrag : public ::testing::Test {
 protected:
  StartDrag() { extension_.register_commands(registry_); }

  shell::testing::DesktopCall start(const json& args, const std::string& body = {}) {
    shell::CallContext ctx;
    // An empty body stands for a call without picture data.
    ctx.body = std::make_shared<const std::string>(body);
    return shell::testing::call_desktop(registry_, "plugin:drag|start_drag", args, ctx);
  }

  // Members are destroyed in reverse order, so the registry with its handlers goes before the
  // extension.
  TempDir dir_;
  shell::DragExtension extension_;
  shell::CommandRegistry registry_;
};

struct DragRefusal {
  const char* name;
  const char* args;
  const char* error;
};
void PrintTo(const DragRefusal& c, std::ostream* os) { *os << c.name; }

// Joins the fixture with the table parameter, so the rows use the same start() as the plain tests
// below.
class StartDragRefusals : public StartDrag, public ::testing::WithParamInterface<DragRefusal> {};

TEST_P(StartDragRefusals, AnswerAtOnce) {
  const auto called = start(json::parse(GetParam().args));
  EXPECT_TRUE(called.answered_at_return);
  EXPECT_EQ(called.error(), GetParam().error);
}

// These mistakes can be seen in the arguments alone, so the answer must be there when the handler
// returns. An entry that is not an absolute path is shown as JSON, which gives "a.txt" in quotes
// and a bare 3.
INSTANTIATE_TEST_SUITE_P(
    BadInput, StartDragRefusals,
    ::testing::Values(
        DragRefusal{"no_item", "{}", "command plugin:drag|start_drag missing required key item"},
        DragRefusal{
            "item_not_list", R"({"item":"/tmp/a"})",
            "invalid args `item` for command `plugin:drag|start_drag`: expected a non-empty list of file paths"},
        DragRefusal{
            "empty_item", R"({"item":[]})",
            "invalid args `item` for command `plugin:drag|start_drag`: expected a non-empty list of file paths"},
        DragRefusal{
            "relative_path", R"({"item":["a.txt"]})",
            "invalid args `item` for command `plugin:drag|start_drag`: expected absolute file paths, not \"a.txt\""},
        DragRefusal{"path_not_text", R"({"item":[3]})",
                    "invalid args `item` for command `plugin:drag|start_drag`: expected absolute file paths, not 3"},
        DragRefusal{"image_not_text", R"({"item":["/tmp"],"image":[1,2]})",
                    "invalid args `image` for command `plugin:drag|start_drag`: expected a string"},
        DragRefusal{"options_not_object", R"({"item":["/tmp"],"options":"copy"})",
                    "invalid args `options` for command `plugin:drag|start_drag`: expected an object"},
        DragRefusal{"unknown_mode", R"({"item":["/tmp"],"options":{"mode":"link"}})",
                    "invalid args `mode` for command `plugin:drag|start_drag`: expected \"copy\" or \"move\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartDrag, MissingFilesAndBadIconsAreFoundOffTheMainLoop) {
  const std::string file = dir_.file("report.pdf", "%PDF-1.4");
  const auto missing = start({{"item", {file, "/nonexistent/other.pdf"}}});
  // The answer must not be there yet: looking at files can block, so that work is done after the
  // handler has returned. The first file exists, so the error has to name the second.
  EXPECT_FALSE(missing.answered_at_return);
  EXPECT_EQ(missing.error(), "no such file to drag: /nonexistent/other.pdf");

  const auto bad_icon = start({{"item", {file}}, {"image", "data:image/png;base64,aGVsbG8="}});
  EXPECT_EQ(bad_icon.error().rfind("the drag icon is not an image", 0), 0u) << bad_icon.error();

  // No image argument is given, so the request body is tried as the icon and refused for the same
  // reason.
  const auto bad_body = start({{"item", {file}}}, "not a picture");
  EXPECT_EQ(bad_body.error().rfind("the drag icon is not an image", 0), 0u) << bad_body.error();

  // Everything checks out, but there is no window to drag from.
  const auto no_window = start({{"item", {file}}, {"image", data_url(png_bytes(8, 8))}});
  // No window was ever created under the label "main", so this is the furthest a drag can get
  // here. Reaching it shows that the file and the icon were both accepted.
  EXPECT_EQ(no_window.error(), "the window main is gone; there is nothing to drag from");
  // A refused drag leaves nothing behind that would block the next one.
  EXPECT_EQ(start({{"item", {file}}}).error(), "the window main is gone; there is nothing to drag from");
}

}  // namespace
