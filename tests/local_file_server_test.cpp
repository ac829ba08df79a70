// The loopback endpoint that plays local files to the page's media player,
// spoken to over real sockets: ranges, HEAD, the secret, what it may serve,
// and that large files stream from disk.
#include "shell/local_files/local_file_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "context/grant_table.h"
#include "shell/bridge.h"
#include "shell/chosen_paths.h"
#include "shell/local_files/content_type.h"
#include "shell/local_files/readable_files.h"

namespace {

namespace stdfs = std::filesystem;
using shell::local_files::LocalFileServer;

constexpr uint64_t kGigabyte = uint64_t{1} << 30;

// ---- files --------------------------------------------------------------

class TempDir {
 public:
  TempDir() : path_(stdfs::canonical(shell::take_string(g_dir_make_tmp("halvoren-local-XXXXXX", nullptr))).string()) {}
  ~TempDir() {
    std::error_code ignored;
    stdfs::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

void put(const std::string& path, const std::string& data) {
  stdfs::create_directories(stdfs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << data;
}

// Byte i of a pattern file: no two neighbouring ranges look alike.
char pattern_byte(uint64_t i) { return static_cast<char>('!' + i % 89); }

std::string pattern(uint64_t first, uint64_t length) {
  std::string out;
  for (uint64_t i = first; i < first + length; ++i) out += pattern_byte(i);
  return out;
}

// A file of `size` bytes that takes no room on disk, with `marker` written
// at its very end.
void put_sparse(const std::string& path, uint64_t size, const std::string& marker) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
  ASSERT_EQ(::pwrite(fd, marker.data(), marker.size(), static_cast<off_t>(size - marker.size())),
            static_cast<ssize_t>(marker.size()));
  ::close(fd);
}

// How many descriptors of this process have `path` open.
int open_descriptors_of(const std::string& path) {
  int count = 0;
  for (const auto& entry : stdfs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (stdfs::read_symlink(entry.path(), error) == path) ++count;
  }
  return count;
}

// The most memory this process has held at once, in bytes.
uint64_t peak_resident_bytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  return 0;
}

// ---- a raw HTTP client on its own thread --------------------------------

struct Response {
  int status = 0;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;                            // the first kKeptBody bytes
  uint64_t body_bytes = 0;                     // all bytes after the headers
  std::string tail;                            // the last 64 of them
  bool timed_out = false;

  static constexpr std::size_t kKeptBody = 1 << 20;

  std::optional<std::string> header(const std::string& name) const {
    const auto it = headers.find(name);
    return it == headers.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
};

struct Exchange {
  std::string request;
  // Called on the client thread once the headers are in.
  std::function<void()> after_headers;
  // Hang up after this many body bytes.
  std::optional<uint64_t> hang_up_after;
};

void parse_head(const std::string& head, Response& response) {
  std::size_t start = 0;
  bool first = true;
  while (start < head.size()) {
    std::size_t end = head.find("\r\n", start);
    if (end == std::string::npos) end = head.size();
    const std::string line = head.substr(start, end - start);
    start = end + 2;
    if (first) {
      first = false;
      const auto space = line.find(' ');
      response.status = space == std::string::npos ? 0 : std::atoi(line.c_str() + space + 1);
      continue;
    }
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    for (char& c : name) c = static_cast<char>(g_ascii_tolower(c));
    std::string value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    response.headers[name] = value;
  }
}

Response talk(int port, const Exchange& exchange) {
  Response response;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Only so that a broken server fails the test instead of hanging it.
  timeval limit{60, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return response;
  }
  ::send(fd, exchange.request.data(), exchange.request.size(), MSG_NOSIGNAL);

  std::string head;
  bool in_body = false;
  std::vector<char> buffer(1 << 16);
  while (true) {
    const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
    if (n < 0) response.timed_out = errno == EAGAIN || errno == EWOULDBLOCK;
    if (n <= 0) break;
    std::string_view data(buffer.data(), static_cast<std::size_t>(n));
    if (!in_body) {
      head.append(data);
      const auto end = head.find("\r\n\r\n");
      if (end == std::string::npos) continue;
      const std::string rest = head.substr(end + 4);
      head.resize(end);
      parse_head(head, response);
      in_body = true;
      if (exchange.after_headers) exchange.after_headers();
      data = std::string_view();
      if (!rest.empty()) {
        response.body = rest;
        response.body_bytes = rest.size();
        response.tail = rest.substr(rest.size() > 64 ? rest.size() - 64 : 0);
      }
    }
    if (!data.empty()) {
      if (response.body.size() < Response::kKeptBody)
        response.body.append(data.substr(0, Response::kKeptBody - response.body.size()));
      response.body_bytes += data.size();
      response.tail.append(data.substr(data.size() > 64 ? data.size() - 64 : 0));
      if (response.tail.size() > 64) response.tail.erase(0, response.tail.size() - 64);
    }
    if (exchange.hang_up_after && response.body_bytes >= *exchange.hang_up_after) break;
  }
  ::close(fd);
  return response;
}

// Runs the exchange on a thread while this thread runs the main loop, where
// the server lives.
Response exchange(int port, Exchange request) {
  std::atomic<bool> done = false;
  Response response;
  std::thread client([&] {
    response = talk(port, request);
    done = true;
    g_main_context_wakeup(nullptr);
  });
  while (!done) g_main_context_iteration(nullptr, TRUE);
  client.join();
  return response;
}

// Runs the main loop until `condition` holds or ten seconds pass.
bool pump_until(const std::function<bool()>& condition) {
  const gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
  while (!condition() && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE), g_usleep(1000);
  return condition();
}

std::string encode_path(const std::string& path) {
  std::string out;
  std::size_t start = 1;
  while (start <= path.size()) {
    const auto end = std::min(path.find('/', start), path.size());
    const std::string segment = path.substr(start, end - start);
    if (!out.empty()) out += "/";
    out += shell::take_string(g_uri_escape_string(segment.c_str(), nullptr, FALSE));
    start = end + 1;
  }
  return out;
}

// ---- the server under test ----------------------------------------------

// A server that admits every file below one folder.
class LocalFiles : public testing::Test {
 protected:
  void SetUp() override {
    start([dir = dir_.path()](const std::string& path) { return below(dir, path); });
  }

  static std::optional<std::string> below(const std::string& dir, const std::string& path) {
    std::error_code error;
    const auto real = stdfs::weakly_canonical(path, error).string();
    if (error || real.rfind(dir + "/", 0) != 0) return std::nullopt;
    return real;
  }

  void start(shell::local_files::FileAdmission admission) {
    std::string error;
    server_ = LocalFileServer::start(std::move(admission), error);
    ASSERT_TRUE(server_) << error;
  }

  std::string secret() const {
    const std::string& base = server_->base_url();
    const auto at = base.find('/', std::string("http://").size());
    return base.substr(at + 1, base.size() - at - 2);
  }
  std::string host() const { return "127.0.0.1:" + std::to_string(server_->port()); }
  // The request path of a local file, as the page builds its URL.
  std::string target(const std::string& path) const { return "/" + secret() + "/" + encode_path(path); }

  Response request(const std::string& method, const std::string& target, const std::vector<std::string>& headers = {},
                   Exchange options = {}) {
    std::string text = method + " " + target + " HTTP/1.1\r\nHost: " + host() + "\r\nConnection: close\r\n";
    for (const auto& header : headers) text += header + "\r\n";
    options.request = text + "\r\n";
    return exchange(server_->port(), std::move(options));
  }

  TempDir dir_;
  std::unique_ptr<LocalFileServer> server_;
};

TEST_F(LocalFiles, ListensOnLoopbackWithASecretOfThisRun) {
  EXPECT_EQ(server_->base_url().rfind("http://" + host() + "/", 0), 0u);
  EXPECT_EQ(secret().size(), 64u);
  std::string error;
  const auto other = LocalFileServer::start([](const std::string&) { return std::nullopt; }, error);
  ASSERT_TRUE(other);
  EXPECT_NE(other->base_url(), server_->base_url());
}

struct RangeCase {
  const char* range;  // nullptr: no Range header
  int status;
  const char* content_range;  // nullptr: none expected
  uint64_t first;             // the body is pattern(first, length)
  uint64_t length;
};
void PrintTo(const RangeCase& c, std::ostream* os) { *os << (c.range ? c.range : "(no Range)"); }

class Ranges : public LocalFiles, public testing::WithParamInterface<RangeCase> {};

TEST_P(Ranges, AnswerTheBytesAsked) {
  const std::string path = dir_.path() + "/clip.mp4";
  put(path, pattern(0, 1000));
  std::vector<std::string> headers;
  if (GetParam().range) headers.push_back(std::string("Range: ") + GetParam().range);
  const Response response = request("GET", target(path), headers);
  EXPECT_EQ(response.status, GetParam().status);
  EXPECT_EQ(response.header("content-range"),
            GetParam().content_range ? std::optional<std::string>(GetParam().content_range) : std::nullopt);
  EXPECT_EQ(response.body, pattern(GetParam().first, GetParam().length));
  EXPECT_EQ(response.header("content-length"), std::to_string(GetParam().length));
  EXPECT_EQ(response.header("accept-ranges"), "bytes");
  EXPECT_EQ(response.header("access-control-allow-origin"), "shell://localhost");
  EXPECT_EQ(response.header("content-type"), "video/mp4");
}

INSTANTIATE_TEST_SUITE_P(
    OfAThousandBytes, Ranges,
    testing::Values(RangeCase{nullptr, 200, nullptr, 0, 1000}, RangeCase{"bytes=0-99", 206, "bytes 0-99/1000", 0, 100},
                    RangeCase{"bytes=500-500", 206, "bytes 500-500/1000", 500, 1},
                    RangeCase{"bytes=900-", 206, "bytes 900-999/1000", 900, 100},
                    RangeCase{"bytes=-100", 206, "bytes 900-999/1000", 900, 100},
                    RangeCase{"bytes=990-5000", 206, "bytes 990-999/1000", 990, 10},
                    RangeCase{"bytes=-5000", 206, "bytes 0-999/1000", 0, 1000},
                    RangeCase{"BYTES= 10-19", 206, "bytes 10-19/1000", 10, 10},
                    RangeCase{"bytes=1000-", 416, "bytes */1000", 0, 0},
                    RangeCase{"bytes=99999999999999999999999-", 416, "bytes */1000", 0, 0},
                    RangeCase{"bytes=-0", 416, "bytes */1000", 0, 0},
                    // Ranges it cannot use: the whole file, as HTTP allows.
                    RangeCase{"bytes=20-10", 200, nullptr, 0, 1000}, RangeCase{"bytes=0-1,5-6", 200, nullptr, 0, 1000},
                    RangeCase{"bytes=x-", 200, nullptr, 0, 1000}, RangeCase{"items=0-1", 200, nullptr, 0, 1000}));

TEST_F(LocalFiles, EmptyFileHasNoRangeToGive) {
  const std::string path = dir_.path() + "/empty.mp3";
  put(path, "");
  const Response whole = request("GET", target(path));
  EXPECT_EQ(whole.status, 200);
  EXPECT_EQ(whole.header("content-length"), "0");
  const Response part = request("GET", target(path), {"Range: bytes=0-"});
  EXPECT_EQ(part.status, 416);
  EXPECT_EQ(part.header("content-range"), "bytes */0");
}

TEST_F(LocalFiles, HeadTellsTheLengthWithoutABody) {
  const std::string path = dir_.path() + "/song.m4a";
  put(path, pattern(0, 1000));
  const Response whole = request("HEAD", target(path));
  EXPECT_EQ(whole.status, 200);
  EXPECT_EQ(whole.header("content-length"), "1000");
  EXPECT_EQ(whole.header("content-type"), "audio/mp4");
  EXPECT_EQ(whole.body_bytes, 0u);
  const Response part = request("HEAD", target(path), {"Range: bytes=-10"});
  EXPECT_EQ(part.status, 206);
  EXPECT_EQ(part.header("content-range"), "bytes 990-999/1000");
  EXPECT_EQ(part.header("content-length"), "10");
  EXPECT_EQ(part.body_bytes, 0u);
}

TEST_F(LocalFiles, NamesArePercentEncodedSegments) {
  const std::string path = dir_.path() + "/여름 50% #1?.webm";
  put(path, "webm");
  const Response response = request("GET", target(path));
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, "webm");
  EXPECT_EQ(response.header("content-type"), "video/webm");
}

TEST_F(LocalFiles, RefusalsAreAlikeWhateverTheReason) {
  const std::string path = dir_.path() + "/clip.mp4";
  put(path, "clip");
  std::string wrong = secret();
  wrong[10] = wrong[10] == 'a' ? 'b' : 'a';
  const std::string encoded = encode_path(path);
  struct Case {
    const char* what;
    std::string target;
    int status = 404;
  };
  const std::vector<Case> cases = {
      {"wrong secret", "/" + wrong + "/" + encoded},
      {"secret cut short", "/" + secret().substr(0, 63) + "/" + encoded},
      {"no secret", "/" + encoded},
      {"secret only", "/" + secret()},
      {"a directory", target(dir_.path())},
      {"a missing file", target(dir_.path() + "/missing.mp4")},
      {"not admitted", target("/etc/hostname")},
      // URLs the HTTP library itself refuses before asking the endpoint.
      {"a NUL inside", "/" + secret() + "/" + encoded + "%00.txt", 400},
      {"a broken escape", "/" + secret() + "/" + encoded + "%zz", 400},
  };
  for (const auto& c : cases) {
    const Response response = request("GET", c.target);
    EXPECT_EQ(response.status, c.status) << c.what;
    if (c.status == 404) {
      EXPECT_EQ(response.body, "Not Found") << c.what;
    }
    EXPECT_EQ(response.header("content-range"), std::nullopt) << c.what;
  }
  EXPECT_EQ(request("GET", target(path)).status, 200);  // the same file, asked properly
}

TEST_F(LocalFiles, AnotherHostNameIsRefused) {
  const std::string path = dir_.path() + "/clip.mp4";
  put(path, "clip");
  Exchange options;
  options.request = "GET " + target(path) + " HTTP/1.1\r\nHost: rebound.example:" + std::to_string(server_->port()) +
                    "\r\nConnection: close\r\n\r\n";
  EXPECT_EQ(exchange(server_->port(), options).status, 404);
}

TEST_F(LocalFiles, OnlyGetAndHead) {
  const std::string path = dir_.path() + "/clip.mp4";
  put(path, "clip");
  for (const char* method : {"POST", "PUT", "DELETE"}) {
    const Response response = request(method, target(path), {"Content-Length: 0"});
    EXPECT_EQ(response.status, 405) << method;
    EXPECT_EQ(response.header("allow"), "GET, HEAD") << method;
  }
  EXPECT_EQ(stdfs::file_size(path), 4u);
}

TEST_F(LocalFiles, NoRegularFileNoAnswer) {
  const std::string fifo = dir_.path() + "/pipe.mp4";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(request("GET", target(fifo)).status, 404);  // and the server did not wait for a writer
}

TEST_F(LocalFiles, AGigabyteStreamsWithoutBeingHeld) {
  const std::string path = dir_.path() + "/long.mkv";
  const std::string marker = "the very end....";
  put_sparse(path, kGigabyte, marker);

  const Response end = request("GET", target(path), {"Range: bytes=-16"});
  EXPECT_EQ(end.status, 206);
  EXPECT_EQ(end.header("content-range"), "bytes " + std::to_string(kGigabyte - 16) + "-" +
                                             std::to_string(kGigabyte - 1) + "/" + std::to_string(kGigabyte));
  EXPECT_EQ(end.body, marker);

  const Response whole = request("GET", target(path));
  EXPECT_EQ(whole.status, 200);
  EXPECT_EQ(whole.header("content-length"), std::to_string(kGigabyte));
  EXPECT_EQ(whole.body_bytes, kGigabyte);
  EXPECT_EQ(whole.tail.substr(whole.tail.size() - marker.size()), marker);
  EXPECT_EQ(whole.header("content-type"), "video/x-matroska");
  // Holding the file whole would have taken a gigabyte at least.
  EXPECT_LT(peak_resident_bytes(), kGigabyte / 4);
}

TEST_F(LocalFiles, AClientThatHangsUpReleasesTheFile) {
  const std::string path = dir_.path() + "/long.mov";
  put_sparse(path, kGigabyte, "end");
  Exchange options;
  options.hang_up_after = 1 << 20;
  const Response response = request("GET", target(path), {}, options);
  EXPECT_EQ(response.status, 200);
  EXPECT_TRUE(pump_until([&] { return open_descriptors_of(path) == 0; }));
  EXPECT_EQ(request("GET", target(path), {"Range: bytes=-3"}).body, "end");  // and it serves on
}

TEST_F(LocalFiles, AFileCutShortWhileSentEndsTheConnection) {
  const std::string path = dir_.path() + "/growing.mp4";
  put_sparse(path, 256 << 20, "end");
  Exchange options;
  options.after_headers = [&] { stdfs::resize_file(path, 1 << 20); };
  const Response response = request("GET", target(path), {}, options);
  EXPECT_EQ(response.status, 200);
  EXPECT_FALSE(response.timed_out);
  EXPECT_LT(response.body_bytes, uint64_t{256} << 20);
}

// ---- what the program's endpoint may serve ------------------------------

// The program's own folders and the user's choices, as the page's file
// commands reach them; never the shell's folder.
class ProgramFiles : public LocalFiles {
 protected:
  void SetUp() override {
    paths_.config_dir = home() + "/.config/app";
    paths_.data_dir = paths_.local_data_dir = home() + "/.local/share/app";
    paths_.cache_dir = home() + "/.cache/app";
    paths_.log_dir = home() + "/.local/state/app/logs";
    paths_.shell_dir = paths_.data_dir + "/shell";
    for (const auto* dir : {&paths_.config_dir, &paths_.data_dir, &paths_.cache_dir, &paths_.shell_dir})
      stdfs::create_directories(*dir);
    chosen_ = std::make_shared<shell::ChosenPaths>();
    start(shell::local_files::page_readable_files(paths_, halvoren::halvoren_grant_table().global_scopes.at("fs"),
                                                  chosen_));
  }
  std::string home() const { return dir_.path() + "/home"; }

  shell::AppPaths paths_;
  std::shared_ptr<shell::ChosenPaths> chosen_;
};

TEST_F(ProgramFiles, ServesWhatThePageMayRead) {
  const std::string cached = paths_.cache_dir + "/video_out/1_abc.mp4";
  const std::string picked = home() + "/Videos/picked.mp4";
  const std::string unpicked = home() + "/Videos/secret.mp4";
  const std::string shell_file = paths_.shell_dir + "/chosen-files.json";
  const std::string link = paths_.cache_dir + "/link.mp4";
  for (const auto* path : {&cached, &picked, &unpicked, &shell_file}) put(*path, "data");
  stdfs::create_symlink(unpicked, link);
  chosen_->add({picked});

  struct Case {
    const char* what;
    std::string path;
    int status;
  };
  const std::vector<Case> cases = {
      {"in the cache", cached, 200},          {"chosen by the user", picked, 200},        {"not chosen", unpicked, 404},
      {"a link out of the cache", link, 404}, {"in the shell's folder", shell_file, 404},
  };
  for (const auto& c : cases) EXPECT_EQ(request("GET", target(c.path)).status, c.status) << c.what;
  // Dot segments, escaped or not, are resolved before the path is judged:
  // they cannot climb out of an admitted folder.
  const std::string out_of_cache =
      "/" + secret() + "/" + encode_path(paths_.cache_dir) + "/%2E%2E/%2E%2E/Videos/secret.mp4";
  EXPECT_EQ(request("GET", out_of_cache).status, 404);
}

// ---- what the page learns of the endpoint ------------------------------

TEST(LocalFileBase, ReachesThePageAsAStringLiteral) {
  const std::string script = shell::bridge_script("main", "http://127.0.0.1:4/\"x/");
  EXPECT_NE(script.find("const localFileBase = \"http://127.0.0.1:4/\\\"x/\";"), std::string::npos);
  EXPECT_NE(shell::bridge_script("main").find("const localFileBase = \"\";"), std::string::npos);
  EXPECT_EQ(script.find("__SHELL_LOCAL_FILE_BASE__"), std::string::npos);
}

// ---- content types ------------------------------------------------------

TEST(LocalFileTypes, ByExtension) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"/a/clip.MP4", "video/mp4"},
      {"/a/clip.mov", "video/quicktime"},
      {"/a/clip.webm", "video/webm"},
      {"/a/clip.mkv", "video/x-matroska"},
      {"/a/song.m4a", "audio/mp4"},
      {"/a/song.mp3", "audio/mpeg"},
      {"/a/song.wav", "audio/wav"},
      {"/a/song.ogg", "audio/ogg"},
      {"/a/song.aac", "audio/aac"},
      {"/a/page.html", "application/octet-stream"},
      {"/a/.mp4", "application/octet-stream"},  // a hidden file, no extension
      {"/a.mp4/readme", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(shell::local_files::content_type_for(path), type) << path;
}

}  // namespace
