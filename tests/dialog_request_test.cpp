// File and message dialog requests: everything that is decided before a
// dialog opens, so it runs without a display.
#include "shell/extensions/dialog/dialog_request.h"

#include <fnmatch.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "shell/extensions/dialog/dialog.h"
#include "tests/desktop_command_call.h"

namespace {

using shell::json;
using namespace shell::dialog;

// ---- filters -------------------------------------------------------------

struct PatternCase {
  // Given with or without a leading dot; both "png" and ".JPG" are accepted spellings.
  const char* extension;
  const char* pattern;  // "" when refused
  std::vector<const char*> matches;
  std::vector<const char*> misses;
};
// GoogleTest finds this overload by argument-dependent lookup and uses it to print the parameter;
// without it a failure would show the struct's raw bytes.
void PrintTo(const PatternCase& c, std::ostream* os) { *os << '"' << c.extension << '"'; }

class ExtensionPatterns : public ::testing::TestWithParam<PatternCase> {};

TEST_P(ExtensionPatterns, OfferFilesWhateverTheCaseOfTheirEnding) {
  const PatternCase& c = GetParam();
  const auto pattern = extension_pattern(c.extension);
  // Refused rows stop here, so their name lists stay empty. The dereference in the message is
  // evaluated only if the expectation fails, and then the pattern holds a value.
  if (std::string(c.pattern).empty()) {
    EXPECT_FALSE(pattern) << *pattern;
    return;
  }
  ASSERT_TRUE(pattern);
  EXPECT_EQ(*pattern, c.pattern);
  // Comparing the pattern text alone would not show that it works as a glob, so each name also
  // goes through fnmatch, which returns 0 for a match. "*.[pP][nN][gG]" takes "x.Png" but not
  // "a.png.txt", because the ending must be the last thing in the name.
  for (const char* name : c.matches) EXPECT_EQ(fnmatch(pattern->c_str(), name, 0), 0) << name;
  for (const char* name : c.misses) EXPECT_NE(fnmatch(pattern->c_str(), name, 0), 0) << name;
}

// Each letter becomes a two-case bracket, while digits and inner dots stay as they are: "mp4"
// gives "*.[mM][pP]4". One leading dot is dropped. A lone "*" is accepted and means every file; a
// "*" inside a longer text, other glob characters, slashes and backslashes are refused, as is an
// extension with nothing left after the dot.
INSTANTIATE_TEST_SUITE_P(
    Filters, ExtensionPatterns,
    ::testing::Values(
        PatternCase{"png", "*.[pP][nN][gG]", {"a.png", "PHOTO.PNG", "x.Png"}, {"a.png.txt", "png", "a.jpg"}},
        PatternCase{".JPG", "*.[jJ][pP][gG]", {"b.jpg", "B.JPG"}, {"b.jpeg"}},
        PatternCase{"mp4", "*.[mM][pP]4", {"clip.MP4"}, {"clip.mp3"}},
        PatternCase{"tar.gz", "*.[tT][aA][rR].[gG][zZ]", {"x.tar.gz", "X.TAR.GZ"}, {"x.gz"}},
        PatternCase{"*", "*", {"anything", "a.b"}, {}}, PatternCase{"", "", {}, {}}, PatternCase{".", "", {}, {}},
        PatternCase{"*.png", "", {}, {}}, PatternCase{"p?g", "", {}, {}}, PatternCase{"[ab]", "", {}, {}},
        PatternCase{"a/b", "", {}, {}}, PatternCase{"a\\b", "", {}, {}}));

// ---- where the chooser starts ---------------------------------------------

struct PlacementCase {
  // Also the suffix of the generated test name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  bool save;
  const char* default_path;  // "" for none
  // Stands in for the result of looking at the disk, so the rows need no real folders.
  bool is_directory;
  const char* folder;    // "" for none
  const char* proposed;  // "" for none
};
void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

class Placements : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(Placements, FollowTheDefaultPath) {
  const PlacementCase& c = GetParam();
  FileRequest request;
  request.save = c.save;
  // An empty string in the table leaves default_path unset, which is a different request from one
  // that holds an empty path.
  if (*c.default_path) request.default_path = c.default_path;
  // The last argument is the downloads folder, used when a save gives no absolute folder. Opening
  // does not fall back to it: "cat.png" without a folder gives neither a folder nor a name.
  const Placement placement = place(request, c.is_directory, "/home/u/Downloads");
  EXPECT_EQ(placement.folder.value_or(""), c.folder);
  EXPECT_EQ(placement.name.value_or(""), c.proposed);
}

// The same kind of path is read in two ways. "/tmp/out/a.txt" that is not a directory splits at
// its last slash into "/tmp/out" and "a.txt", but "/home/u/Downloads" known to be a directory is
// the folder itself and proposes no name. A trailing slash marks a folder without that knowledge,
// and the slash is kept. For a relative "sub/notes.txt" only the last component survives.
INSTANTIATE_TEST_SUITE_P(
    DefaultPaths, Placements,
    ::testing::Values(
        // A save that names no folder starts in the downloads folder.
        PlacementCase{"save_bare_name", true, "message.txt", false, "/home/u/Downloads", "message.txt"},
        PlacementCase{"save_full_path", true, "/home/u/Downloads/report.pdf", false, "/home/u/Downloads", "report.pdf"},
        PlacementCase{"save_into_folder", true, "/home/u/Downloads", true, "/home/u/Downloads", ""},
        PlacementCase{"save_folder_by_slash", true, "/home/u/Downloads/", false, "/home/u/Downloads/", ""},
        PlacementCase{"save_relative_with_folder", true, "sub/notes.txt", false, "/home/u/Downloads", "notes.txt"},
        PlacementCase{"save_nothing", true, "", false, "/home/u/Downloads", ""},
        PlacementCase{"save_elsewhere", true, "/tmp/out/a.txt", false, "/tmp/out", "a.txt"},
        PlacementCase{"open_folder", false, "/home/u/Pictures", true, "/home/u/Pictures", ""},
        PlacementCase{"open_beside_file", false, "/home/u/Pictures/cat.png", false, "/home/u/Pictures", ""},
        PlacementCase{"open_relative_ignored", false, "cat.png", false, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// An unset path, a relative one and one ending in a slash are settled by their text.
// "/home/u/Downloads" could be a file or a folder, so only there is the disk worth asking.
TEST(DirectoryCheck, OnlyAbsolutePathsThatMightBeFoldersNeedTheDisk) {
  FileRequest request;
  EXPECT_FALSE(needs_directory_check(request));
  request.default_path = "message.txt";
  EXPECT_FALSE(needs_directory_check(request));
  request.default_path = "/home/u/";
  EXPECT_FALSE(needs_directory_check(request));
  request.default_path = "/home/u/Downloads";
  EXPECT_TRUE(needs_directory_check(request));
}

TEST(FileAnswers, NullOnePathOrAList) {
  FileRequest single;
  FileRequest several;
  several.multiple = true;
  FileRequest save;
  save.save = true;
  save.multiple = true;  // ignored: a save names one file
  // An empty list of paths means nothing was chosen and gives null, even for a request that allows
  // several files.
  EXPECT_EQ(file_answer(single, {}), nullptr);
  EXPECT_EQ(file_answer(several, {}), nullptr);
  EXPECT_EQ(file_answer(single, {"/a"}), "/a");
  // The shape follows the request and not the number of paths: one path chosen where several were
  // allowed is still a list, so the page can treat the answer uniformly.
  EXPECT_EQ(file_answer(several, {"/a"}), json({"/a"}));
  EXPECT_EQ(file_answer(several, {"/a", "/b c"}), json({"/a", "/b c"}));
  EXPECT_EQ(file_answer(save, {"/out.txt"}), "/out.txt");
}

TEST(FileRequests, ReadEveryOption) {
  std::string error;
  auto open = parse_open(json::parse(R"({"title":"Pick","multiple":true,"directory":false,"defaultPath":"/tmp",
      "filters":[{"name":"Image","extensions":["png","jpg"]},{"name":"All","extensions":["*"]}]})"),
                         error);
  ASSERT_TRUE(open) << error;
  EXPECT_FALSE(open->save);
  EXPECT_TRUE(open->multiple);
  EXPECT_FALSE(open->directory);
  EXPECT_EQ(open->title, "Pick");
  EXPECT_EQ(open->default_path, "/tmp");
  ASSERT_EQ(open->filters.size(), 2u);
  EXPECT_EQ(open->filters[0].name, "Image");
  // Extensions are turned into patterns while the request is parsed, and their order within a
  // filter is kept.
  EXPECT_EQ(open->filters[0].patterns, (std::vector<std::string>{"*.[pP][nN][gG]", "*.[jJ][pP][gG]"}));
  EXPECT_EQ(open->filters[1].patterns, std::vector<std::string>{"*"});

  auto save = parse_save(json::parse(R"({"defaultPath":""})"), error);
  ASSERT_TRUE(save) << error;
  EXPECT_TRUE(save->save);
  EXPECT_FALSE(save->default_path) << "an empty default path proposes nothing";
  EXPECT_TRUE(save->filters.empty());
}

// ---- message dialogs -------------------------------------------------------

struct MessageCase {
  const char* command;
  const char* args;
  MessageKind kind;
  const char* ok;
  // Also empty for a "message" request that passes a cancelLabel, because that command has no
  // second button.
  const char* cancel;  // "" for none
};
void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.command << " " << c.args; }

class MessageRequests : public ::testing::TestWithParam<MessageCase> {};

TEST_P(MessageRequests, HaveTheButtonsOfTheirCommand) {
  const MessageCase& c = GetParam();
  std::string error;
  auto request = parse_message(c.command, json::parse(c.args), error);
  ASSERT_TRUE(request) << error;
  EXPECT_EQ(request->kind, c.kind);
  EXPECT_EQ(request->ok_label, c.ok);
  // value_or turns a missing cancel button into "", so a button with an empty label would look the
  // same as none.
  EXPECT_EQ(request->cancel_label.value_or(""), c.cancel);
}

// The command decides the buttons: "message" has Ok alone, "ask" has Yes and No, "confirm" has Ok
// and Cancel. Labels in the arguments replace these, but an empty label counts as not given, so
// "confirm" with two empty labels still shows Ok and Cancel. The kind is info unless the arguments
// name another.
INSTANTIATE_TEST_SUITE_P(
    Commands, MessageRequests,
    ::testing::Values(
        MessageCase{"message", R"({"message":"m"})", MessageKind::info, "Ok", ""},
        MessageCase{"message", R"({"message":"m","kind":"error","okLabel":"Understood"})", MessageKind::error,
                    "Understood", ""},
        MessageCase{"message", R"({"message":"m","cancelLabel":"ignored"})", MessageKind::info, "Ok", ""},
        MessageCase{"ask", R"({"message":"Cancel this upload?","kind":"warning"})", MessageKind::warning, "Yes", "No"},
        MessageCase{"ask", R"({"message":"q","okLabel":"예","cancelLabel":"아니요"})", MessageKind::info, "예",
                    "아니요"},
        MessageCase{"confirm", R"({"message":"q"})", MessageKind::info, "Ok", "Cancel"},
        MessageCase{"confirm", R"({"message":"q","okLabel":"","cancelLabel":""})", MessageKind::info, "Ok", "Cancel"}));

// The text holds a printf directive and markup on purpose. Parsing must pass both through
// unchanged, since the user should see exactly the characters the page sent.
TEST(MessageRequests, KeepTitleAndText) {
  std::string error;
  auto request =
      parse_message("ask", json::parse(R"({"message":"Close %s this <b>poll</b>?","title":"Confirm"})"), error);
  ASSERT_TRUE(request) << error;
  EXPECT_EQ(request->message, "Close %s this <b>poll</b>?");
  EXPECT_EQ(request->title, "Confirm");
}

// In a GTK label that uses mnemonics, one underscore marks the next letter as the shortcut and two
// show a single underscore. Doubling each one therefore displays the text as written: "save_as"
// becomes "save__as", and "__" becomes four underscores.
TEST(ButtonLabels, ShowUnderscoresInsteadOfMnemonics) {
  EXPECT_EQ(literal_label("Close poll"), "Close poll");
  EXPECT_EQ(literal_label("save_as"), "save__as");
  EXPECT_EQ(literal_label("__"), "____");
  EXPECT_EQ(literal_label(""), "");
}

// ---- refusals, answered before any dialog opens ----------------------------

struct Refusal {
  const char* name;
  const char* command;
  const char* args;
  // The whole text is compared, so rewording a message in the extension needs the same change
  // here.
  const char* error;
};
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class DialogRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(DialogRefusals, AnswerAtOnceWithAClearError) {
  // Declared before the registry, so it is destroyed after the handlers it registered there.
  shell::DialogExtension extension;
  shell::CommandRegistry registry;
  extension.register_commands(registry);
  const auto called = shell::testing::call_desktop(registry, std::string("plugin:dialog|") + GetParam().command,
                                                   json::parse(GetParam().args));
  // The flag is taken as soon as the handler returns, before the main context runs. It being true
  // shows that the refusal waited for neither a dialog nor a later main loop step.
  EXPECT_TRUE(called.answered_at_return);
  EXPECT_EQ(called.error(), GetParam().error);
}

// An absent required key and a value of the wrong type give two different texts. Filter errors
// also name the filter and show the offending entry as JSON, which is why "*.png" appears in
// quotes and the number 7 does not.
INSTANTIATE_TEST_SUITE_P(
    BadInput, DialogRefusals,
    ::testing::Values(
        Refusal{"title_not_text", "open", R"({"title":3})",
                "invalid args `title` for command `plugin:dialog|open`: expected a string"},
        Refusal{"multiple_not_bool", "open", R"({"multiple":"yes"})",
                "invalid args `multiple` for command `plugin:dialog|open`: expected a boolean"},
        Refusal{"directory_not_bool", "open", R"({"directory":1})",
                "invalid args `directory` for command `plugin:dialog|open`: expected a boolean"},
        Refusal{"filters_not_list", "open", R"({"filters":{"name":"x"}})",
                "invalid args `filters` for command `plugin:dialog|open`: expected a list of {name, extensions}"},
        Refusal{"filter_without_name", "save", R"({"filters":[{"extensions":["png"]}]})",
                "command plugin:dialog|save missing required key name"},
        Refusal{"filter_without_extensions", "open", R"({"filters":[{"name":"Image","extensions":[]}]})",
                "invalid args `filters` for command `plugin:dialog|open`: expected a non-empty list of extensions "
                "for filter \"Image\""},
        Refusal{"filter_glob", "open", R"({"filters":[{"name":"Image","extensions":["*.png"]}]})",
                "invalid args `filters` for command `plugin:dialog|open`: expected file extensions as plain names "
                "(\"png\") in filter \"Image\", not \"*.png\""},
        Refusal{"filter_number", "open", R"({"filters":[{"name":"N","extensions":[7]}]})",
                "invalid args `filters` for command `plugin:dialog|open`: expected file extensions as plain names "
                "(\"png\") in filter \"N\", not 7"},
        Refusal{"default_path_not_text", "save", R"({"defaultPath":["a"]})",
                "invalid args `defaultPath` for command `plugin:dialog|save`: expected a string"},
        Refusal{"message_missing", "message", "{}", "command plugin:dialog|message missing required key message"},
        Refusal{"message_not_text", "ask", R"({"message":false})",
                "invalid args `message` for command `plugin:dialog|ask`: expected a string"},
        Refusal{"unknown_kind", "confirm", R"({"message":"m","kind":"question"})",
                "invalid args `kind` for command `plugin:dialog|confirm`: expected \"info\", \"warning\" or \"error\""},
        Refusal{"label_not_text", "ask", R"({"message":"m","okLabel":1})",
                "invalid args `okLabel` for command `plugin:dialog|ask`: expected a string"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
