// The loopback sign-in listener over real sockets on 127.0.0.1: what each
// request gets back, what reaches the emitter, and when the listener ends.
#include "src/oauth_listener.h"

#include <arpa/inet.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "src/loopback_http.h"
#include "src/oauth_done_html.h"
#include "src/unique_fd.h"

namespace halvoren {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Starts the sign-in listener on a loopback port and talks to it as a browser, or a badly behaved
// client, would. The client helpers open raw sockets and collect the bytes that come back, while
// start() wires the listener to an Announced object that gathers the URLs emitted on the
// listener's own thread. Started ties the two together with the port and a weak pointer that tells
// when that thread has ended. Most checks follow one path: send a request, compare the exact
// answer, then prove that the listener either ended or still serves one real callback. The last
// tests check the page's HTML without a socket.
const OAuthDonePage kPage{"Signed in", "Return to the Halvoren app. This window closes by itself.",
                          "Your browser blocked closing this tab \u2014 press \u2318W (Mac) / Ctrl+W (Windows)."};

// Compared byte for byte, so a change in the order or spelling of the headers fails the tests. The
// length 9 is that of \"not found\".
const std::string k404 =
    "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 9\r\n"
    "Cache-Control: no-store\r\nConnection: close\r\n\r\nnot found";

const std::string kCallbackRequest = "GET /oauth/callback?code=abc&state=xyz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

// --- client side -----------------------------------------------------------

sockaddr_in loopback(std::uint16_t port) {
  // Address and port go into the structure in network byte order, hence htonl and htons.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return address;
}

// An open connection, or an empty one with errno telling why.
UniqueFd connect_to(std::uint16_t port) {
  // On failure the caller may read errno, as refuses() does, so a new call that can change errno
  // must not come between the connect and the return.
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const sockaddr_in address = loopback(port);
  if (!fd || ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return {};
  const int one = 1;  // every send leaves at once, as its own segment
  ::setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

// True only when the system reports that nobody listens on the port. Another failure, such as
// running out of descriptors, gives false and is not taken for a closed port.
bool refuses(std::uint16_t port) {
  UniqueFd fd = connect_to(port);
  return !fd && errno == ECONNREFUSED;
}

// Loops because send may accept only a part of the bytes. MSG_NOSIGNAL turns a write to a closed
// connection into an error instead of a SIGPIPE that would end the test program, and the error
// just ends the sending: several tests write to a server that may have hung up.
void send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
}

// Everything the server sends until it closes (or resets) the connection,
// or until `limit` passes.
struct Received {
  std::string bytes;
  // Stays false when the limit ran out first, which tells a connection left open from one the
  // server ended.
  bool closed = false;
};

Received receive(int fd, std::chrono::milliseconds limit) {
  Received got;
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    pollfd waiting{fd, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // A remainder under one millisecond truncates to 0, so it is raised to 1: poll then sleeps
    // briefly instead of spinning, and a negative value, which would wait forever, cannot occur. A
    // timeout or an interrupted poll goes back to the loop's deadline check.
    if (::poll(&waiting, 1, static_cast<int>(std::max<long>(left.count(), 1))) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    // Zero is an orderly close and a negative result a reset. Both count as closed, and the bytes
    // read before are kept.
    if (n <= 0) {
      got.closed = true;
      return got;
    }
    got.bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

// Sends `request`, ends the sending side, and reads the answer.
Received round_trip(std::uint16_t port, std::string_view request, std::chrono::milliseconds limit = 3s) {
  UniqueFd fd = connect_to(port);
  // Without a connection the result is empty and not closed, which fails the comparisons of its
  // callers.
  if (!fd) return {};
  // Ending the sending side lets the server see the end of the request at once. For an empty
  // request the 404 must then come within the 3 s limit, sooner than the read timeout would bring
  // it, while the answer can still be read.
  send_all(fd.get(), request);
  ::shutdown(fd.get(), SHUT_WR);
  return receive(fd.get(), limit);
}

// The 200 answer exactly as it must look, for the page the listener holds.
std::string page_response(const OAuthDonePage& page) {
  // Takes the body from render_done_page itself, so this checks the headers and the transport. The
  // page's own content is checked by the DonePage tests.
  const std::string body = render_done_page(page);
  return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body;
}

// --- listener side -----------------------------------------------------------

// What a listener handed to its emitter, from its own thread.
class Announced {
 public:
  // Runs on the listener's thread while the test may be waiting, so urls_ is touched only under
  // the mutex.
  void add(std::string url) {
    std::lock_guard lock(mutex_);
    urls_.push_back(std::move(url));
    changed_.notify_all();
  }
  std::vector<std::string> wait_for(std::size_t count, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    // The condition is checked under the lock, so a URL added before the wait began is not missed.
    // Running out of time is no error: the caller gets whatever is there and its comparison fails.
    changed_.wait_for(lock, limit, [&] { return urls_.size() >= count; });
    return urls_;
  }
  // Does not wait, so it suits checks that nothing was announced. It returns a copy because the
  // listener's thread may still append.
  std::vector<std::string> now() {
    std::lock_guard lock(mutex_);
    return urls_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> urls_;
};

struct Started {
  std::uint16_t port = 0;
  // Shared with the emitter, so it stays valid for the listener's thread even if the test has
  // already left the scope of this object.
  std::shared_ptr<Announced> announced = std::make_shared<Announced>();
  // Held only by the emitter, which only the listener's thread holds: it
  // expires when that thread has ended.
  std::weak_ptr<void> thread;

  // Polls every 5 ms, since an expiring weak pointer wakes nobody.
  bool ends_within(std::chrono::milliseconds limit) const {
    const auto deadline = Clock::now() + limit;
    while (!thread.expired()) {
      if (Clock::now() > deadline) return false;
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }
  std::string url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port) + std::string(path);
  }
};

Started start(OAuthListener& listener, const OAuthDonePage& page = kPage) {
  Started started;
  // The emitter copies this pointer, and the local one goes when the function returns. From then
  // on only the emitter keeps the count above zero, which is what makes `thread` expire with it.
  auto alive = std::make_shared<int>(0);
  started.thread = alive;
  const ListenerStart result =
      listener.start(page, [announced = started.announced, alive](std::string url) { announced->add(std::move(url)); });
  // A start gives either the port or an error text. On an error the port stays 0 and the test is
  // marked as failed, but the function still returns.
  if (const auto* port = std::get_if<std::uint16_t>(&result))
    started.port = *port;
  else
    ADD_FAILURE() << "the listener did not start: " << std::get<std::string>(result);
  return started;
}

class LoopbackListener : public ::testing::Test {
 protected:
  // Also runs after a failed assertion, so no listener thread is left waiting for a callback. It
  // may follow a listener that has already ended.
  void TearDown() override { listener.stop(); }

  // The listener is still waiting: a callback now gets the page and is the
  // only thing ever announced.
  static void expect_waiting_then_served(const Started& started) {
    EXPECT_FALSE(started.thread.expired()) << "the listener ended";
    EXPECT_EQ(round_trip(started.port, kCallbackRequest).bytes, page_response(kPage));
    // The page can reach the client before the URL reaches the emitter, hence the wait. The exact
    // one-element list also shows that no earlier request of the test was announced.
    EXPECT_EQ(started.announced->wait_for(1, 2s),
              std::vector<std::string>{started.url("/oauth/callback?code=abc&state=xyz")});
  }

  OAuthListener listener;
};

// --- one request, one answer -----------------------------------------------

struct RequestCase {
  const char* name;
  // A string with its own length rather than a char pointer, because the tls_hello row holds zero
  // bytes: read as a C string it would end after four of its 14 bytes.
  std::string request;
  const char* served_path;  // the callback path announced, or nullptr for a 404
};

void PrintTo(const RequestCase& row, std::ostream* out) { *out << row.name; }

class EachRequest : public LoopbackListener, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(EachRequest, IsAnsweredByItsPathAlone) {
  const RequestCase& row = GetParam();
  const Started started = start(listener);

  const Received got = round_trip(started.port, row.request);
  EXPECT_TRUE(got.closed) << "the connection was left open";

  // A request that is not the callback must leave the listener usable, so this branch goes on to
  // serve a real callback on the same port.
  if (!row.served_path) {
    EXPECT_EQ(got.bytes, k404);
    EXPECT_TRUE(started.announced->now().empty());
    expect_waiting_then_served(started);
    return;
  }
  EXPECT_EQ(got.bytes, page_response(kPage));
  EXPECT_EQ(started.announced->wait_for(1, 2s), std::vector<std::string>{started.url(row.served_path)});
  // One callback per listener: it is gone, and so is its port.
  ASSERT_TRUE(started.ends_within(1s));
  // Checked only after the thread has ended, as the port may still accept connections until then.
  EXPECT_TRUE(refuses(started.port));
  EXPECT_EQ(started.announced->now().size(), 1u);
}

// The target is the second word of the first line, whatever the method. It must begin with
// /oauth/callback in that letter case: \"/oauth/callback/more\" counts, \"/oauth/callbac\" does
// not. Tabs, runs of blanks and a no-break space separate words, and a missing line feed is
// accepted. With \"GET\\r\\n/oauth/callback\" the first line has no second word, so the answer is
// 404. A byte that is not valid UTF-8 is announced as the replacement character, so \\xff becomes
// \\xef\\xbf\\xbd.
INSTANTIATE_TEST_SUITE_P(
    Loopback, EachRequest,
    ::testing::Values(
        // Not the callback: 404, and the listener waits on.
        RequestCase{"tab_icon", "GET /favicon.ico HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", nullptr},
        RequestCase{"root", "GET / HTTP/1.1\r\n\r\n", nullptr},
        RequestCase{"prefix_cut_short", "GET /oauth/callbac?code=1 HTTP/1.1\r\n\r\n", nullptr},
        RequestCase{"other_letter_case", "GET /OAuth/Callback?code=1 HTTP/1.1\r\n\r\n", nullptr},
        RequestCase{"path_on_the_second_line", "GET\r\n/oauth/callback?code=1 HTTP/1.1\r\n\r\n", nullptr},
        RequestCase{"nothing_then_hang_up", "", nullptr},
        RequestCase{"tls_hello", std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\xff\xfe\x80", 14), nullptr},
        RequestCase{"invalid_utf8_path", "GET /\xff\xfe HTTP/1.1\r\n\r\n", nullptr},
        // The callback: the page, and the path exactly as requested.
        RequestCase{"get_crlf", kCallbackRequest, "/oauth/callback?code=abc&state=xyz"},
        RequestCase{"get_lf", "GET /oauth/callback?code=abc&state=xyz HTTP/1.1\nHost: 127.0.0.1\n\n",
                    "/oauth/callback?code=abc&state=xyz"},
        RequestCase{"post", "POST /oauth/callback?code=abc&state=xyz HTTP/1.1\r\nContent-Length: 7\r\n\r\na=b&c=d",
                    "/oauth/callback?code=abc&state=xyz"},
        RequestCase{"longer_path", "GET /oauth/callback/more?x=1 HTTP/1.1\r\n\r\n", "/oauth/callback/more?x=1"},
        RequestCase{"runs_of_blanks", "GET \t  /oauth/callback?code=a%20b \t HTTP/1.1\r\n\r\n",
                    "/oauth/callback?code=a%20b"},
        RequestCase{"no_break_space", "GET\xc2\xa0/oauth/callback?code=1 HTTP/1.1\r\n\r\n", "/oauth/callback?code=1"},
        RequestCase{"no_line_feed", "GET /oauth/callback?code=abc", "/oauth/callback?code=abc"},
        RequestCase{"utf8_kept", "GET /oauth/callback?n=\xed\x95\x9c HTTP/1.1\r\n\r\n",
                    "/oauth/callback?n=\xed\x95\x9c"},
        RequestCase{"invalid_utf8_replaced", "GET /oauth/callback?n=\xff HTTP/1.1\r\n\r\n",
                    "/oauth/callback?n=\xef\xbf\xbd"}),
    [](const ::testing::TestParamInfo<RequestCase>& info) { return std::string(info.param.name); });

// --- slow and hostile clients --------------------------------------------------

TEST_F(LoopbackListener, SilentConnectionGets404AfterTheReadTimeout) {
  const Started started = start(listener);
  UniqueFd silent = connect_to(started.port);
  ASSERT_TRUE(silent);

  const auto begun = Clock::now();
  const Received got = receive(silent.get(), 30s);
  const auto waited = Clock::now() - begun;

  // The lower bound is the point; the upper one only tells a timeout that
  // never fires from a slow machine.
  EXPECT_EQ(got.bytes, k404);
  // Half a second below the 5 s read timeout, because the clock starts only after the connection
  // is made and the listener may have begun to count before that.
  EXPECT_GE(waited, 4500ms);
  EXPECT_LT(waited, 20s);
  expect_waiting_then_served(started);
}

TEST_F(LoopbackListener, OnlyTheFirstReadCounts) {
  const Started started = start(listener);
  UniqueFd fd = connect_to(started.port);
  ASSERT_TRUE(fd);

  // Three bytes without a target are a complete request to the listener, so it must answer 404
  // instead of reading on.
  send_all(fd.get(), "GET");
  // The answer comes without waiting for the rest (well before the 5 s timeout).
  const Received got = receive(fd.get(), 2s);
  EXPECT_EQ(got.bytes, k404);
  // Completes a valid callback on a connection that was already answered. It must not be
  // announced, which the next call proves by expecting only its own URL.
  send_all(fd.get(), " /oauth/callback?code=late HTTP/1.1\r\n\r\n");

  expect_waiting_then_served(started);
}

// A client that sends `opening` once and then up to `chunks` copies of `chunk`, sleeping for
// `pause` after each.
struct HostileClient {
  const char* name;
  std::string opening;
  std::string chunk;
  int chunks;
  std::chrono::milliseconds pause;
};

void PrintTo(const HostileClient& row, std::ostream* out) { *out << row.name; }

class HostileClients : public LoopbackListener, public ::testing::WithParamInterface<HostileClient> {};

TEST_P(HostileClients, Get404OrNothingAndTheListenerGoesOn) {
  const HostileClient& row = GetParam();
  const Started started = start(listener);
  UniqueFd fd = connect_to(started.port);
  ASSERT_TRUE(fd);

  // The client keeps sending while the answer is awaited; the connection
  // stays open on its side until the test ends.
  std::atomic<bool> done{false};
  // From here to the join no fatal assertion may be used: it would return early and destroy a
  // running std::thread, which ends the whole program.
  std::thread sender([&] {
    send_all(fd.get(), row.opening);
    for (int i = 0; i < row.chunks && !done.load(); ++i) {
      send_all(fd.get(), row.chunk);
      std::this_thread::sleep_for(row.pause);
    }
  });
  const auto begun = Clock::now();
  const Received got = receive(fd.get(), 30s);
  const auto waited = Clock::now() - begun;
  // The flag stops the loop, and the shutdown that follows wakes a send blocked on a full buffer.
  // The join needs both to finish soon, and it must come before `fd` is closed, as the thread
  // still uses it.
  done.store(true);
  ::shutdown(fd.get(), SHUT_RDWR);
  sender.join();

  // A reset may swallow the answer; a partial or different answer never comes.
  if (!got.bytes.empty()) {
    // Closing a socket with unread input makes the system send a reset, and that can discard an
    // answer already on its way. An empty result is therefore accepted, but not a different one.
    EXPECT_EQ(got.bytes, k404);
  }
  EXPECT_TRUE(got.closed);
  // The trickle goes on for 20 s: an answer well before its end shows that
  // the listener did not wait for it.
  EXPECT_LT(waited, 10s);
  EXPECT_TRUE(started.announced->now().empty());
  expect_waiting_then_served(started);
}

// The first client sends 100 chunks of 1024 bytes, 100 KiB of a first line that never ends. The
// second sends one byte every 20 ms, 1000 times, which makes the 20 s that the test's time limit
// is measured against.
INSTANTIATE_TEST_SUITE_P(
    Loopback, HostileClients,
    ::testing::Values(HostileClient{"request_line_of_100_kib", "GET /", std::string(1024, 'a'), 100, 0ms},
                      HostileClient{"request_that_never_ends", "GET /slow HTTP/1.1\r\nX-Trickle: ", "x", 1000, 20ms}),
    [](const ::testing::TestParamInfo<HostileClient>& info) { return std::string(info.param.name); });

// --- starting and stopping ---------------------------------------------------

TEST_F(LoopbackListener, NewerStartEndsTheOlderWithoutAnnouncing) {
  const Started first = start(listener);
  const Started second = start(listener);
  EXPECT_NE(first.port, second.port);

  // The old one checks its flag every 100 ms; the bound only catches one
  // that never stops.
  EXPECT_TRUE(first.ends_within(5s));
  EXPECT_TRUE(refuses(first.port));
  expect_waiting_then_served(second);
  // Checked last, after the second listener has served its callback, so a URL handed to the wrong
  // emitter would show up here.
  EXPECT_TRUE(first.announced->now().empty());
}

// Uses a listener of its own to call stop() in each state: twice before a start, once while
// running, and again after the thread has ended.
TEST_F(LoopbackListener, StopEndsTheListenerAndIsHarmlessWithNothingRunning) {
  OAuthListener fresh;
  fresh.stop();
  fresh.stop();

  const Started started = start(fresh);
  fresh.stop();
  EXPECT_TRUE(started.ends_within(5s));
  EXPECT_TRUE(refuses(started.port));
  EXPECT_TRUE(started.announced->now().empty());
  fresh.stop();
}

// --- the completion page -----------------------------------------------------

TEST_F(LoopbackListener, ContentLengthCountsBytesOfKoreanText) {
  const OAuthDonePage korean{"로그인 완료", "할보렌 앱으로 돌아가세요. 이 창은 자동으로 닫힙니다.",
                             "브라우저가 탭 닫기를 막았습니다 — Ctrl+W를 누르세요."};
  const Started started = start(listener, korean);

  const std::string response = round_trip(started.port, kCallbackRequest).bytes;
  const auto split = response.find("\r\n\r\n");
  ASSERT_NE(split, std::string::npos) << response;
  const std::string head = response.substr(0, split);
  // Skips the four bytes of the blank line that separates head and body.
  const std::string body = response.substr(split + 4);

  // The leading line break ties the match to the start of a header line, and the value then runs
  // up to the next line break.
  const std::string length_field = "\r\nContent-Length: ";
  const auto at = head.find(length_field);
  ASSERT_NE(at, std::string::npos) << head;
  const auto from = at + length_field.size();
  const std::string length = head.substr(from, head.find("\r\n", from) - from);
  EXPECT_EQ(length, std::to_string(body.size()));
  // Fewer characters than bytes proves that the page holds multi-byte text, so a length counted in
  // characters would have failed above. The title alone has 6 characters but 16 bytes: five
  // syllables of three bytes and a blank.
  EXPECT_LT(g_utf8_strlen(body.data(), static_cast<gssize>(body.size())), static_cast<glong>(body.size()));
  EXPECT_NE(body.find("<h1>로그인 완료</h1>"), std::string::npos);
}

struct Escaped {
  const char* text;
  const char* html;
};

class HtmlEscaping : public ::testing::TestWithParam<Escaped> {};

TEST_P(HtmlEscaping, ShowsMarkupAsText) { EXPECT_EQ(escape_html(GetParam().text), GetParam().html); }

// An ampersand is escaped even where it already begins an entity, so \"&lt;\" becomes \"&amp;lt;\"
// and shows up as typed. Quotes stay as they are, which fits text between tags but not attribute
// values.
INSTANTIATE_TEST_SUITE_P(Page, HtmlEscaping,
                         ::testing::Values(Escaped{"plain", "plain"}, Escaped{"&", "&amp;"}, Escaped{"<", "&lt;"},
                                           Escaped{">", "&gt;"}, Escaped{"&lt;", "&amp;lt;"},
                                           Escaped{"<b>&</b>", "&lt;b&gt;&amp;&lt;/b&gt;"},
                                           Escaped{"say \"bye\" 'now'", "say \"bye\" 'now'"}));

// The title is used twice, in the tab title and in the heading, and must be escaped in both. The
// search for the raw <Jerry> covers the whole page, so an unescaped copy elsewhere fails as well.
TEST(DonePage, PlacesEachTextEscapedAndKeepsTheHintHidden) {
  const std::string html = render_done_page({"Tom & <Jerry>", "a<b>c", "Press \"Ctrl+W\""});

  EXPECT_NE(html.find("<title>Tom &amp; &lt;Jerry&gt;</title>"), std::string::npos);
  EXPECT_NE(html.find("<h1>Tom &amp; &lt;Jerry&gt;</h1>"), std::string::npos);
  EXPECT_NE(html.find("<p>a&lt;b&gt;c</p>"), std::string::npos);
  EXPECT_NE(html.find("<p class=\"hint\" id=\"hint\" hidden>Press \"Ctrl+W\"</p>"), std::string::npos);
  EXPECT_EQ(html.find("<Jerry>"), std::string::npos);
  EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(html.find("window.close()"), std::string::npos);
}

struct ColourToken {
  const char* token;
  const char* light;
  const char* dark;
};

class DonePageColours : public ::testing::TestWithParam<ColourToken> {};

// The media query splits the page: the light value must stand before it and the dark one after it,
// so dark applies only when the system asks for it.
TEST_P(DonePageColours, LightByDefaultDarkWhenTheSystemPrefersIt) {
  const std::string html = render_done_page(kPage);
  const auto dark_block = html.find("@media (prefers-color-scheme: dark)");
  ASSERT_NE(dark_block, std::string::npos);
  const std::string light = std::string(GetParam().token) + ": " + GetParam().light + ";";
  const std::string dark = std::string(GetParam().token) + ": " + GetParam().dark + ";";
  // A missing value fails too, because find then returns npos, which is larger than every
  // position.
  EXPECT_LT(html.find(light), dark_block) << light;
  // The search starts at the media query, so a match in the light part cannot stand in for the
  // dark value.
  const auto dark_at = html.find(dark, dark_block);
  EXPECT_NE(dark_at, std::string::npos) << dark;
}

// The test adds a semicolon to each value before searching, so \"#fff\" does not match the
// beginning of a longer colour.
INSTANTIATE_TEST_SUITE_P(
    Page, DonePageColours,
    ::testing::Values(ColourToken{"--bg", "#f6f7f9", "#16181d"}, ColourToken{"--card", "#fff", "#1f2229"},
                      ColourToken{"--text", "#1a1d21", "#e8eaed"}, ColourToken{"--muted", "#6b7280", "#9aa1ab"},
                      ColourToken{"--border", "#dfe3e8", "#343841"}, ColourToken{"--ok", "#22a06b", "#3ccf8e"}));

}  // namespace
}  // namespace halvoren
