// The updater: version order, endpoint URLs, the update answer, and whole
// check / download / install runs against a local libsoup server with
// packages signed by the real minisign tool. The install command is
// recorded, never run.
#include "shell/extensions/updater/updater.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "shell/extensions/updater/endpoint.h"
#include "shell/extensions/updater/release.h"
#include "shell/extensions/updater/version.h"
#include "shell/gobject_ptr.h"
#include "tests/command_call.h"

namespace {

using shell::Answer;
using shell::json;
using namespace std::chrono_literals;

// ---- version order -------------------------------------------------------

struct Order {
  const char* a;
  const char* b;
  // Reduced to a sign because compare_versions may return any positive or negative number. The
  // second comparison in the test expects the negated value.
  int expected;  // sign of compare(a, b)
};
// GoogleTest finds this by argument-dependent lookup and prints it when a case fails; without it
// the parameter would show up as raw bytes.
void PrintTo(const Order& o, std::ostream* os) { *os << o.a << " vs " << o.b; }

class VersionOrder : public ::testing::TestWithParam<Order> {};
// Both versions must parse before the optionals are dereferenced, hence the fatal assertion.
// Comparing in both directions catches an order that is not antisymmetric, such as one that puts a
// before b and also b before a.
TEST_P(VersionOrder, FollowsSemanticVersionPrecedence) {
  const auto a = shell::SemanticVersion::parse(GetParam().a);
  const auto b = shell::SemanticVersion::parse(GetParam().b);
  ASSERT_TRUE(a && b);
  const int order = shell::updater::compare_versions(*a, *b);
  // Turns any integer into -1, 0 or 1: a result of 7 gives 1 - 0 = 1, and -3 gives 0 - 1 = -1.
  EXPECT_EQ((order > 0) - (order < 0), GetParam().expected);
  const int reverse = shell::updater::compare_versions(*b, *a);
  EXPECT_EQ((reverse > 0) - (reverse < 0), -GetParam().expected);
}
// Numbers compare as numbers, so 1.0.100 is above 1.0.99 and beta.2 is below beta.11. A numeric
// identifier ranks below a word, and a shorter list below its own extension. The two long rc
// numbers do not fit in 64 bits and would sort the wrong way round as plain text. Build metadata
// after the plus sign does not count.
INSTANTIATE_TEST_SUITE_P(
    Table, VersionOrder,
    ::testing::Values(Order{"1.0.60", "1.0.60", 0}, Order{"1.0.61", "1.0.60", 1}, Order{"1.0.100", "1.0.99", 1},
                      Order{"1.1.0", "1.0.99", 1}, Order{"2.0.0", "1.99.99", 1}, Order{"1.0.61-beta.1", "1.0.61", -1},
                      Order{"1.0.61-beta.1", "1.0.60", 1}, Order{"1.0.61-alpha", "1.0.61-beta", -1},
                      Order{"1.0.61-beta.2", "1.0.61-beta.11", -1}, Order{"1.0.61-1", "1.0.61-alpha", -1},
                      Order{"1.0.61-alpha", "1.0.61-alpha.1", -1},
                      Order{"1.0.61-rc.99999999999999999999", "1.0.61-rc.100000000000000000000", -1},
                      Order{"1.0.60+build.7", "1.0.60+build.8", 0}, Order{"1.0.60+abc", "1.0.60", 0}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores here, so 1.0.61-alpha against
      // 1.0.61-beta becomes 1_0_61_alpha_vs_1_0_61_beta. Names must stay unique, so two rows that
      // differ only in punctuation would collide.
      std::string name = std::string(info.param.a) + "_vs_" + info.param.b;
      for (char& c : name)
        if (!g_ascii_isalnum(c)) c = '_';
      return name;
    });

// ---- endpoint URL --------------------------------------------------------

struct EndpointCase {
  const char* name;
  std::string pattern;
  shell::updater::EndpointValues values;
  // The comparison in the test covers both outcomes, since an empty optional equals only another
  // empty optional.
  std::optional<std::string> url;  // nothing: refused
};
void PrintTo(const EndpointCase& c, std::ostream* os) { *os << c.name; }

constexpr const char* kPattern = "https://updates.example/api/desktop-update/{{target}}/{{arch}}/{{current_version}}";

class EndpointUrl : public ::testing::TestWithParam<EndpointCase> {};
// A refused pattern must also leave a reason in error, which is passed by reference and is printed
// if the URL differs from the expected one.
TEST_P(EndpointUrl, FillsAndEncodesThePlaceholders) {
  std::string error;
  const auto url = shell::updater::endpoint_url(GetParam().pattern, GetParam().values, error);
  EXPECT_EQ(url, GetParam().url) << error;
  if (!GetParam().url) {
    EXPECT_FALSE(error.empty());
  }
}
// Values are percent-encoded as single path segments: a slash turns into %2F, so ../../admin
// cannot climb out of its place, and the two UTF-8 bytes of the accented letter turn into %C3%A9.
// A placeholder used twice is filled twice, also in the query. A file URL and a pattern without a
// scheme are refused.
INSTANTIATE_TEST_SUITE_P(
    Table, EndpointUrl,
    ::testing::Values(
        EndpointCase{"plain",
                     kPattern,
                     {"linux", "x86_64", "1.0.60"},
                     "https://updates.example/api/desktop-update/linux/x86_64/1.0.60"},
        EndpointCase{"build_metadata",
                     kPattern,
                     {"linux", "x86_64", "1.0.61-beta.1+git.5"},
                     "https://updates.example/api/desktop-update/linux/x86_64/1.0.61-beta.1%2Bgit.5"},
        EndpointCase{"no_path_escape",
                     kPattern,
                     {"../../admin?x=1#y", "x86_64", "1 0"},
                     "https://updates.example/api/desktop-update/..%2F..%2Fadmin%3Fx%3D1%23y/x86_64/1%200"},
        EndpointCase{"repeated_and_query",
                     "http://127.0.0.1:8084/u/{{arch}}?v={{current_version}}&a={{arch}}",
                     {"linux", "x86_64", "1.0.60"},
                     "http://127.0.0.1:8084/u/x86_64?v=1.0.60&a=x86_64"},
        EndpointCase{"unicode",
                     kPattern,
                     {"linux", "x86_64", "1.0.60-\xc3\xa9"},
                     "https://updates.example/api/desktop-update/linux/x86_64/1.0.60-%C3%A9"},
        EndpointCase{"other_scheme", "file:///etc/{{target}}", {"linux", "x86_64", "1.0.60"}, std::nullopt},
        EndpointCase{"not_a_url", "{{target}}/{{arch}}", {"linux", "x86_64", "1.0.60"}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BuildArch, IsTheUpdateServersName) {
#if defined(__x86_64__)
  // The exact name matters on this architecture: the runs below announce their package under
  // linux-x86_64 and expect x86_64 in the request path.
  EXPECT_EQ(shell::updater::build_arch(), "x86_64");
#else
  EXPECT_FALSE(shell::updater::build_arch().empty());
#endif
}

// ---- the update answer ---------------------------------------------------

struct AnswerCase {
  const char* name;
  std::string body;
  // A fragment of the expected message rather than the whole text, so the wording around it may
  // change without breaking the table.
  const char* error_part;  // nullptr: accepted
};
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

// One JSON member without the outer braces, to be joined into a body. Rows that use it have a
// valid package entry, so the refusal can come only from the part the row spoils.
const std::string kPlatform = R"("platforms": {"linux-x86_64": {"url": "https://u.example/p.deb", "signature": "s"}})";

class UpdateAnswer : public ::testing::TestWithParam<AnswerCase> {};
// The lookup key is target and architecture joined by a hyphen. An accepted row must yield the URL
// and signature of exactly that entry; a refused one must yield no release and a message
// containing error_part.
TEST_P(UpdateAnswer, IsReadOrRefusedWithAReason) {
  std::string error;
  const auto release = shell::updater::parse_release(GetParam().body, "linux-x86_64", error);
  if (!GetParam().error_part) {
    ASSERT_TRUE(release) << error;
    EXPECT_EQ(release->url, "https://u.example/p.deb");
    EXPECT_EQ(release->signature, "s");
    return;
  }
  EXPECT_FALSE(release);
  EXPECT_NE(error.find(GetParam().error_part), std::string::npos) << error;
}
// Notes and date may be null, yet a value of the wrong kind is refused instead of ignored. An
// array is valid JSON but still not an object, and 1.0 fails because a semantic version needs
// three numbers. An answer that serves only another platform is an error, not a silent "no
// update".
INSTANTIATE_TEST_SUITE_P(
    Table, UpdateAnswer,
    ::testing::Values(
        AnswerCase{"full",
                   R"({"version": "1.0.61", "notes": "n", "pub_date": "2025-03-01T12:00:00Z", )" + kPlatform + "}",
                   nullptr},
        AnswerCase{"null_optionals", R"({"version": "1.0.61", "notes": null, "pub_date": null, )" + kPlatform + "}",
                   nullptr},
        AnswerCase{"not_json", "<html>", "not a JSON object"}, AnswerCase{"array", "[]", "not a JSON object"},
        AnswerCase{"no_version", "{" + kPlatform + "}", "`version`"},
        AnswerCase{"bad_version", R"({"version": "1.0", )" + kPlatform + "}", "not a semantic version"},
        AnswerCase{"notes_number", R"({"version": "1.0.61", "notes": 5, )" + kPlatform + "}", "`notes`"},
        AnswerCase{"bad_date", R"({"version": "1.0.61", "pub_date": "yesterday", )" + kPlatform + "}", "RFC 3339"},
        AnswerCase{"no_platforms", R"({"version": "1.0.61"})", "`platforms`"},
        AnswerCase{
            "other_platform_only",
            R"({"version": "1.0.61", "platforms": {"windows-x86_64": {"url": "https://u/p", "signature": "s"}}})",
            "no package for linux-x86_64"},
        AnswerCase{"no_signature", R"({"version": "1.0.61", "platforms": {"linux-x86_64": {"url": "https://u/p"}}})",
                   "signature"},
        AnswerCase{
            "file_url",
            R"({"version": "1.0.61", "platforms": {"linux-x86_64": {"url": "file:///etc/passwd", "signature": "s"}}})",
            "not an http or https URL"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- whole runs against a local server ----------------------------------

std::string read_file(const std::string& path) {
  // A file that cannot be opened reads as an empty string, so a package missing at the moment of
  // the command shows up as a content mismatch.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream is closed at the end of the statement, so the content is on file before the
// next program reads it.
void write_file(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Runs the tool and waits for it, so the keys or signatures it writes are ready on return. The
// argument array only borrows the strings in args and has to end with a null pointer.
void run_minisign(const std::vector<std::string>& args) {
  std::vector<const char*> argv{"minisign"};
  for (const auto& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  gchar* err = nullptr;
  gint status = 0;
  const bool ran = g_spawn_sync(nullptr, const_cast<gchar**>(argv.data()), nullptr,
                                static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL), nullptr,
                                nullptr, nullptr, &err, &status, nullptr);
  // g_spawn_sync allocates the captured error output and leaves it to the caller to free; err
  // stays readable for the message below while this owner lives.
  shell::GCharPtr owned(err);
  // The exit status is looked at only if the program could be started. A fatal assertion needs a
  // void function and leaves just this one: the caller continues, with the test marked as failed.
  ASSERT_TRUE(ran && g_spawn_check_wait_status(status, nullptr)) << "minisign failed: " << (err ? err : "");
}

std::string base64(const std::string& text) {
  return shell::take_string(g_base64_encode(reinterpret_cast<const guchar*>(text.data()), text.size()));
}

struct Recorded {
  std::vector<std::string> argv;
  std::string package;  // the file's content when the command ran
};

// Runs the real extension against a server in the same process. A test sets announced_ and
// served_, sends commands through call(), then looks at the recorded commands, progress events and
// request counts. Server and updater share the main context, so requests advance only while it is
// being driven.
class UpdaterRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(main_context_.owned());
    dir_ = shell::take_string(g_dir_make_tmp("halvoren-updater-test-XXXXXX", nullptr));
    ASSERT_FALSE(dir_.empty());
    // Kept apart from the keys and signing files, so that leftovers() counts only what the updater
    // puts there. It must exist before that count, as iterating a missing folder throws.
    std::filesystem::create_directory(temp_root());
    // The -W option makes a key without a password; otherwise the tool would ask for one and the
    // run would hang or fail.
    run_minisign({"-G", "-W", "-f", "-p", dir_ + "/k.pub", "-s", dir_ + "/k.key"});
    // A second genuine key pair that the extension is never told about, used to make well-formed
    // signatures it has to reject.
    run_minisign({"-G", "-W", "-f", "-p", dir_ + "/other.pub", "-s", dir_ + "/other.key"});
    // Starts like a Debian package, an ar archive whose first member is debian-binary. With the 28
    // bytes of header the size is 28 + 307200 = 307228.
    package_ = "!<arch>\ndebian-binary   2.0\n" + std::string(300 * 1024, 'p');  // several chunks
    signature_ = sign(package_, "k");

    server_ = shell::adopt(soup_server_new(nullptr, nullptr));
    shell::GErrorPtr error;
    // Port 0 lets the system choose a free port, so parallel runs do not clash. The chosen number
    // is read back from the server's URI below.
    ASSERT_TRUE(soup_server_listen_local(server_.get(), 0, SOUP_SERVER_LISTEN_IPV4_ONLY, error.out()))
        << error.message();
    // The caller owns both the list and the URIs in it, so they are freed together once the port
    // is copied out.
    GSList* uris = soup_server_get_uris(server_.get());
    port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    // A null path makes this the handler for every request, including ones for packages that do
    // not exist.
    soup_server_add_handler(server_.get(), nullptr, &UpdaterRun::serve, this, nullptr);
    // Has to come last: the endpoint contains port_, and the settings contain the public key file
    // written above.
    make_extension("/usr/bin/halvoren");
  }

  // The extension goes first, while the context and folder still exist. The condition is never
  // true, so the context runs for the full 50 ms and pending cleanup can finish before the folder
  // is removed. The error code keeps a failed removal from throwing.
  void TearDown() override {
    extension_.reset();
    halvoren::testing::drive_main_context([] { return false; }, 50ms);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // The .minisig text of `content` made with key `key`.
  std::string sign(const std::string& content, const std::string& key) {
    // The same two files are overwritten at each call, which is why the signature is returned as
    // text and not as a path.
    write_file(dir_ + "/to-sign", content);
    run_minisign({"-S", "-s", dir_ + "/" + key + ".key", "-m", dir_ + "/to-sign", "-x", dir_ + "/to-sign.sig"});
    return read_file(dir_ + "/to-sign.sig");
  }

  void make_extension(const std::string& executable, int exit_status = 0) {
    // The old extension is destroyed before the registry it registered its commands in is
    // replaced. recorded_ and events_ are not cleared, so they go on adding up over several
    // extensions within one test.
    extension_.reset();
    registry_ = shell::CommandRegistry();
    shell::updater::UpdaterOptions options;
    options.executable = executable;
    options.temp_root = temp_root();
    // Stands in for the install command: it notes the arguments and reports exit_status at once,
    // before returning to the updater. The last argument is the package path, and its content is
    // read here because the updater may delete the file afterwards.
    options.run_command = [this, exit_status](const std::vector<std::string>& argv,
                                              std::function<void(shell::updater::CommandOutcome)> done) {
      recorded_.push_back(Recorded{argv, read_file(argv.back())});
      done(shell::updater::CommandOutcome{true, exit_status, {}});
    };
    options.progress = [this](const std::string& label, const json& payload) {
      // The same label that call() puts in its context, so progress must go to the window that
      // sent the command.
      EXPECT_EQ(label, "main");
      events_.push_back(payload);
    };
    extension_ = std::make_unique<shell::updater::UpdaterExtension>(std::move(options));
    extension_->register_commands(registry_);
    shell::updater::UpdaterSettings settings;
    settings.endpoint = url("/api/desktop-update/{{target}}/{{arch}}/{{current_version}}");
    // The setting holds the whole public key file in base64, not just the key line inside it.
    settings.pubkey = base64(read_file(dir_ + "/k.pub"));
    settings.current_version = "1.0.60";
    extension_->configure(settings);
  }

  std::string temp_root() const { return dir_ + "/tmp"; }

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  // What the server announces (JSON), or nothing for 204.
  std::optional<json> release(const std::string& version = "1.0.61") const {
    return json{{"version", version},
                {"notes", "Faster start"},
                {"pub_date", "2025-03-01T12:00:00Z"},
                {"platforms", {{"linux-x86_64", {{"url", url("/pkg/halvoren.deb")}, {"signature", signature_}}}}}};
  }

  static void serve(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer data) {
    auto* self = static_cast<UpdaterRun*>(data);
    // Counted before the path is examined, so an empty hits_ means that no request arrived at all,
    // not even one answered with 404.
    self->hits_[path]++;
    const char* agent_header =
        soup_message_headers_get_one(soup_server_message_get_request_headers(msg), "X-Halvoren-Test");
    // Overwritten by each request, so it reflects the latest one; an absent header is stored as an
    // empty string.
    self->seen_header_ = agent_header ? agent_header : "";
    const std::string p = path;
    if (p.rfind("/api/desktop-update/", 0) == 0) {
      self->check_paths_.push_back(p);
      // The message is never resumed, so the client gets no answer and only its own timeout can
      // end the check.
      if (self->stall_) return soup_server_message_pause(msg);
      if (!self->announced_) return soup_server_message_set_status(msg, SOUP_STATUS_NO_CONTENT, nullptr);
      const std::string body = self->announced_->dump();
      soup_server_message_set_status(msg, SOUP_STATUS_OK, nullptr);
      // The body is a local string that is gone when the handler returns, so libsoup has to take a
      // copy.
      soup_server_message_set_response(msg, "application/json", SOUP_MEMORY_COPY, body.data(), body.size());
      return;
    }
    if (p == "/pkg/halvoren.deb") {
      soup_server_message_set_status(msg, SOUP_STATUS_OK, nullptr);
      soup_server_message_set_response(msg, "application/vnd.debian.binary-package", SOUP_MEMORY_COPY,
                                       self->served_.data(), self->served_.size());
      return;
    }
    soup_server_message_set_status(msg, SOUP_STATUS_NOT_FOUND, nullptr);
  }

  // Sends a command the way a page would and drives the main context until the reply comes, which
  // makes asynchronous commands look synchronous. An unknown command and a missing reply both come
  // back as failed answers, so callers can always read the result.
  Answer call(const std::string& command, const json& args) {
    // Shared with the reply callback because a late reply may arrive after the 15 seconds are over
    // and this function has returned; a plain local would be gone by then.
    auto slot = std::make_shared<std::optional<Answer>>();
    const shell::CommandHandler* handler = registry_.find("plugin:updater|" + command);
    if (!handler) return Answer::failure("no command " + command);
    shell::CallContext ctx;
    ctx.window_label = "main";
    ctx.origin = "shell://localhost";
    (*handler)(ctx, args, shell::Reply([slot](Answer answer) { *slot = std::move(answer); }));
    EXPECT_TRUE(halvoren::testing::drive_main_context([&] { return slot->has_value(); }, 15s)) << "no answer";
    return slot->value_or(Answer::failure("no answer"));
  }

  // A check that must find the announced update; its rid.
  uint64_t found() {
    // Without an update the test is marked failed and 0 is returned, so the caller can continue
    // without reading a missing value.
    const Answer answer = call("check", json::object());
    EXPECT_TRUE(answer.ok) << answer.error;
    EXPECT_TRUE(answer.value.is_object()) << answer.value.dump();
    return answer.value.is_object() ? answer.value.value("rid", uint64_t{0}) : 0;
  }

  // What the updater left in its temporary folder.
  int leftovers() const {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(temp_root())) ++count;
    return count;
  }

  // Declared first and therefore destroyed last, after the server and the extension that work on
  // it.
  halvoren::testing::OwnMainContext main_context_;
  std::string dir_;
  std::string package_;
  std::string signature_;
  std::string served_;  // what the package URL serves
  // Left empty, the server answers a check with 204, which is how every test starts.
  std::optional<json> announced_;
  bool stall_ = false;
  shell::GObjectPtr<SoupServer> server_;
  int port_ = 0;
  std::map<std::string, int> hits_;
  std::vector<std::string> check_paths_;
  std::string seen_header_;
  shell::CommandRegistry registry_;
  std::unique_ptr<shell::updater::UpdaterExtension> extension_;
  std::vector<Recorded> recorded_;
  std::vector<json> events_;
};

TEST_F(UpdaterRun, CheckAnswersTheNewerReleaseAndSendsThePlaceholders) {
  announced_ = release();
  const Answer answer = call("check", {{"headers", {{"X-Halvoren-Test", "yes"}}}});
  ASSERT_TRUE(answer.ok) << answer.error;
  // Comparing the whole list also proves that the check made exactly one request.
  EXPECT_EQ(check_paths_, std::vector<std::string>{"/api/desktop-update/linux/x86_64/1.0.60"});
  EXPECT_EQ(seen_header_, "yes");
  const json& v = answer.value;
  EXPECT_TRUE(v["rid"].is_number_unsigned());
  EXPECT_EQ(v["currentVersion"], "1.0.60");
  EXPECT_EQ(v["version"], "1.0.61");
  EXPECT_EQ(v["date"], "2025-03-01T12:00:00Z");
  EXPECT_EQ(v["body"], "Faster start");
  // The server's answer is passed on unchanged next to the fields read from it.
  EXPECT_EQ(v["rawJson"], *announced_);
}

TEST_F(UpdaterRun, NoUpdateWhenTheServerSaysSoOrOffersNothingNewer) {
  EXPECT_EQ(call("check", json::object()).value, nullptr);  // 204
  // The same version, an older one, a pre-release of the current one and a mere rebuild: none is
  // newer than 1.0.60, so each gives a null value and not an error.
  for (const char* version : {"1.0.60", "1.0.59", "1.0.60-rc.1", "1.0.60+rebuild"}) {
    announced_ = release(version);
    const Answer answer = call("check", json::object());
    EXPECT_TRUE(answer.ok) << version << ": " << answer.error;
    EXPECT_EQ(answer.value, nullptr) << version;
  }
}

// Follows one update through check, download, verification and installation, with one command
// doing the last three.
TEST_F(UpdaterRun, GoodSignatureInstallsTheVerifiedFile) {
  announced_ = release();
  served_ = package_;
  const uint64_t rid = found();
  const Answer answer = call("download_and_install", {{"rid", rid}});
  ASSERT_TRUE(answer.ok) << answer.error;
  ASSERT_EQ(recorded_.size(), 1u);
  const auto& argv = recorded_[0].argv;
  ASSERT_EQ(argv.size(), 4u);
  EXPECT_EQ(argv[0], "/usr/bin/pkexec");
  EXPECT_EQ(argv[1], "/usr/bin/dpkg");
  EXPECT_EQ(argv[2], "-i");
  EXPECT_EQ(recorded_[0].package, package_);  // the very bytes that were verified
  EXPECT_EQ(argv[3].rfind(temp_root() + "/halvoren-update-", 0), 0u) << argv[3];

  // Progress: Started with the size, Progress chunks adding up to it, Finished.
  ASSERT_GE(events_.size(), 3u);
  EXPECT_EQ(events_.front()["event"], "Started");
  EXPECT_EQ(events_.front()["contentLength"], package_.size());
  uint64_t sum = 0;
  // The condition is i + 1 < size so the last event is left out; the first is skipped by starting
  // at 1. The chunk lengths in between must add up to 307228, however the transfer was split.
  for (size_t i = 1; i + 1 < events_.size(); ++i) {
    EXPECT_EQ(events_[i]["event"], "Progress");
    sum += events_[i]["chunkLength"].get<uint64_t>();
  }
  EXPECT_EQ(sum, package_.size());
  EXPECT_EQ(events_.back()["event"], "Finished");

  // Installed: the package is deleted and the update forgotten.
  EXPECT_TRUE(halvoren::testing::drive_main_context([&] { return leftovers() == 0; }, 5s));
  // The id is dropped after a successful installation, so the same update cannot be installed
  // twice.
  EXPECT_NE(call("install", {{"rid", rid}}).error.find("unknown update id"), std::string::npos);
}

// Installing before downloading is refused with its own message, and a download alone runs no
// command. The id stays valid through both the early refusal and the download.
TEST_F(UpdaterRun, DownloadThenInstallAsTwoSteps) {
  announced_ = release();
  served_ = package_;
  const uint64_t rid = found();
  EXPECT_EQ(call("install", {{"rid", rid}}).error, "this update has not been downloaded yet");
  ASSERT_TRUE(call("download", {{"rid", rid}}).ok);
  EXPECT_TRUE(recorded_.empty());
  EXPECT_EQ(events_.back()["event"], "Finished");
  ASSERT_TRUE(call("install", {{"rid", rid}}).ok);
  ASSERT_EQ(recorded_.size(), 1u);
  EXPECT_EQ(recorded_[0].package, package_);
}

struct Refusal {
  const char* name;
  // Each value spoils a different stage: content, signing key, kind of file, or the transfer
  // itself.
  enum class Change { Tampered, OtherKey, NotADeb, Missing } change;
  const char* error_part;
};
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class UpdaterRefusal : public UpdaterRun, public ::testing::WithParamInterface<Refusal> {};
TEST_P(UpdaterRefusal, NothingIsInstalledAndThePackageIsDeleted) {
  announced_ = release();
  served_ = package_;
  switch (GetParam().change) {
    case Refusal::Change::Tampered:  // one byte changed on the way
      // Index 153614 lies far behind the header, among the p characters. Size and file type stay
      // right, so only the signature can reveal the change.
      served_[served_.size() / 2] = 'q';
      break;
    case Refusal::Change::OtherKey:  // signed with a key the program does not trust
      (*announced_)["platforms"]["linux-x86_64"]["signature"] = sign(package_, "other");
      break;
    case Refusal::Change::NotADeb:  // validly signed, but not a Debian package
      // Signed with the trusted key so that the signature check passes and the refusal has to come
      // from the look at the file type.
      served_ = "#!/bin/sh\nrm -rf ~\n";
      (*announced_)["platforms"]["linux-x86_64"]["signature"] = sign(served_, "k");
      break;
    case Refusal::Change::Missing:  // the package is missing on the server
      (*announced_)["platforms"]["linux-x86_64"]["url"] = url("/pkg/missing.deb");
      break;
  }
  // The check still succeeds in all four cases: it does not fetch or verify the package, so the
  // refusal must come from the next command.
  const uint64_t rid = found();
  const Answer answer = call("download_and_install", {{"rid", rid}});
  EXPECT_FALSE(answer.ok);
  EXPECT_NE(answer.error.find(GetParam().error_part), std::string::npos) << answer.error;
  EXPECT_TRUE(recorded_.empty());
  // A missing package may cause no events at all, while a rejected one may have reported chunks;
  // in neither case may the page be told that it finished.
  EXPECT_TRUE(events_.empty() || events_.back()["event"] != "Finished");
  // Deletion may complete after the answer has been delivered, so the context is driven for up to
  // five seconds.
  EXPECT_TRUE(halvoren::testing::drive_main_context([&] { return leftovers() == 0; }, 5s));
  // Nothing downloaded stays around to be installed later.
  EXPECT_EQ(call("install", {{"rid", rid}}).error, "this update has not been downloaded yet");
}
INSTANTIATE_TEST_SUITE_P(Cases, UpdaterRefusal,
                         ::testing::Values(Refusal{"tampered", Refusal::Change::Tampered, "does not match"},
                                           Refusal{"other_key", Refusal::Change::OtherKey, "another key"},
                                           Refusal{"not_a_deb", Refusal::Change::NotADeb, "not a Debian package"},
                                           Refusal{"missing", Refusal::Change::Missing, "HTTP 404"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdaterRun, DevelopmentBuildRefusesBeforeDownloading) {
  // A path from a build tree instead of an installed package. The message must name it, and the
  // combined command must stop before any byte of the package is requested.
  make_extension("/work/main/build/src/halvoren");
  announced_ = release();
  served_ = package_;
  const uint64_t rid = found();
  const Answer answer = call("download_and_install", {{"rid", rid}});
  EXPECT_FALSE(answer.ok);
  EXPECT_NE(answer.error.find("/work/main/build/src/halvoren"), std::string::npos) << answer.error;
  EXPECT_EQ(hits_["/pkg/halvoren.deb"], 0);
  // Downloading alone is allowed, installing is not.
  ASSERT_TRUE(call("download", {{"rid", rid}}).ok);
  EXPECT_FALSE(call("install", {{"rid", rid}}).ok);
  EXPECT_TRUE(recorded_.empty());
}

// A prefix test alone would not do: /usr/local/bin and /usr/../home also begin with /usr, yet both
// are refused, as is an empty path.
TEST(UpdaterInstallPlace, OnlyPackagedProgramsInstall) {
  EXPECT_TRUE(shell::updater::is_packaged("/usr/bin/halvoren"));
  for (const char* place : {"/usr/local/bin/halvoren", "/home/me/halvoren/build/src/halvoren", "/opt/halvoren",
                            "/usr/../home/me/halvoren", ""})
    EXPECT_FALSE(shell::updater::is_packaged(place)) << place;
}

TEST_F(UpdaterRun, RefusedAuthorisationIsAnErrorAndTheUpdateStaysInstallable) {
  // pkexec exits with 126 when the authentication dialog is dismissed, which the updater reports
  // in words instead of as a number.
  make_extension("/usr/bin/halvoren", 126);
  announced_ = release();
  served_ = package_;
  const uint64_t rid = found();
  const Answer answer = call("download_and_install", {{"rid", rid}});
  EXPECT_EQ(answer.error, "the installation was not authorised");
  // Status 1 stands for a command that ran and failed. The new extension needs its own check,
  // since the id from before belonged to the destroyed one.
  make_extension("/usr/bin/halvoren", 1);
  const uint64_t again = found();
  ASSERT_TRUE(call("download", {{"rid", again}}).ok);
  EXPECT_EQ(call("install", {{"rid", again}}).error, "the package installation failed (exit status 1)");
  // One command from each extension, as the record outlives the replacement.
  EXPECT_EQ(recorded_.size(), 2u);
}

TEST_F(UpdaterRun, TargetAndTimeout) {
  announced_ = release();
  EXPECT_FALSE(call("check", {{"target", "linux-deb"}}).ok);  // no package for "linux-deb-x86_64"
  EXPECT_EQ(check_paths_.back(), "/api/desktop-update/linux-deb/x86_64/1.0.60");
  stall_ = true;
  const auto start = std::chrono::steady_clock::now();
  // The timeout is in milliseconds. Read as seconds, 200 would outlast the 15 second limit in
  // call() and give "no answer" instead of this message.
  EXPECT_EQ(call("check", {{"timeout", 200}}).error, "the update check timed out");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

struct BadCall {
  const char* name;
  const char* command;
  json args;
  const char* error_part;
};
void PrintTo(const BadCall& c, std::ostream* os) { *os << c.name; }

class UpdaterBadCall : public UpdaterRun, public ::testing::WithParamInterface<BadCall> {};
// An update and a package are ready on the server, so the refusal can only come from the
// arguments. The empty hits_ shows that they are examined before any request is sent.
TEST_P(UpdaterBadCall, IsRefusedWithoutTouchingTheNetwork) {
  announced_ = release();
  served_ = package_;
  const Answer answer = call(GetParam().command, GetParam().args);
  EXPECT_FALSE(answer.ok);
  EXPECT_NE(answer.error.find(GetParam().error_part), std::string::npos) << answer.error;
  EXPECT_TRUE(hits_.empty());
  EXPECT_TRUE(recorded_.empty());
}
// Text is not converted to a number, and a negative id or a zero timeout is refused. Id 42 has the
// right form but no check has handed it out. A line break in a header value could smuggle in a
// second header, and host is refused even in lower case.
INSTANTIATE_TEST_SUITE_P(
    Table, UpdaterBadCall,
    ::testing::Values(BadCall{"download_without_rid", "download", json::object(), "missing required key rid"},
                      BadCall{"rid_text", "install", {{"rid", "1"}}, "invalid args `rid`"},
                      BadCall{"rid_negative", "download_and_install", {{"rid", -1}}, "invalid args `rid`"},
                      BadCall{"unknown_rid", "download", {{"rid", 42}}, "unknown update id 42"},
                      BadCall{"headers_list", "check", {{"headers", json::array({"a"})}}, "invalid args `headers`"},
                      BadCall{"header_newline", "check", {{"headers", {{"X-A", "b\r\nHost: evil"}}}}, "invalid header"},
                      BadCall{"header_name", "check", {{"headers", {{"X A", "b"}}}}, "invalid header"},
                      BadCall{"header_host", "check", {{"headers", {{"host", "evil.example"}}}}, "invalid header"},
                      BadCall{"timeout_zero", "check", {{"timeout", 0}}, "invalid args `timeout`"},
                      BadCall{"timeout_text", "check", {{"timeout", "5"}}, "invalid args `timeout`"},
                      BadCall{"target_empty", "check", {{"target", ""}}, "invalid args `target`"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdaterRun, UnusableConfigurationIsTheCheckAnswer) {
  shell::updater::UpdaterSettings settings;
  settings.endpoint = url("/api/desktop-update/{{target}}/{{arch}}/{{current_version}}");
  settings.current_version = "1.0.60";
  // Configuring again replaces the previous settings of the same extension, so the working key
  // from SetUp no longer applies.
  extension_->configure(settings);  // no key, as a release build without HALVOREN_UPDATER_PUBKEY
  EXPECT_NE(call("check", json::object()).error.find("no updater public key"), std::string::npos);
  // Valid base64, so decoding works and the refusal has to come from the content.
  settings.pubkey = "bm90IGEga2V5";  // "not a key"
  extension_->configure(settings);
  EXPECT_NE(call("check", json::object()).error.find("public key is unusable"), std::string::npos);
  // Both faults in the settings are reported before the server is contacted.
  EXPECT_TRUE(hits_.empty());
}

TEST(UpdaterSettingsFromConfig, ReadsTheFirstEndpointAndTheKey) {
  shell::AppConfig config;
  config.version = "1.0.60";
  config.plugins = {
      {"updater", {{"active", true}, {"endpoints", {"https://a/{{target}}", "https://b"}}, {"pubkey", "K"}}}};
  const auto settings = shell::updater::UpdaterSettings::from_config(config);
  EXPECT_EQ(settings.endpoint, "https://a/{{target}}");
  EXPECT_EQ(settings.pubkey, "K");
  EXPECT_EQ(settings.current_version, "1.0.60");
  // The configuration has no entry for the target, so this is the default.
  EXPECT_EQ(settings.target, "linux");
}

}  // namespace
