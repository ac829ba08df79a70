#include "src/oauth_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <glib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <exception>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "src/loopback_http.h"
#include "src/oauth_done_html.h"
#include "src/unique_fd.h"

namespace halvoren {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kLifetime = std::chrono::seconds(600);
constexpr auto kAcceptPoll = std::chrono::milliseconds(100);
// A silent or slow client holds the listener up for at most this long.
constexpr int kConnectionTimeoutSeconds = 5;
constexpr std::size_t kReadLimit = 8192;

std::string os_error(int error) { return std::generic_category().message(error); }

bool set_nonblocking(int fd, bool on) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return false;
  return ::fcntl(fd, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) == 0;
}

void set_timeouts(int fd) {
  const timeval limit{kConnectionTimeoutSeconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  // A client that never reads must not hold the listener up either.
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

// Failures are of no consequence: the connection is closed right after.
// MSG_NOSIGNAL: a client that already hung up must not end the program.
void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
}

// One read only: what arrives later is never looked at. A failure or a
// timeout reads as nothing.
std::string read_request(int fd) {
  std::array<char, kReadLimit> buffer{};
  ssize_t got = -1;
  do {
    got = ::recv(fd, buffer.data(), buffer.size(), 0);
  } while (got < 0 && errno == EINTR);
  return got > 0 ? std::string(buffer.data(), static_cast<std::size_t>(got)) : std::string();
}

// Errors of a connection that died before it was accepted; Linux reports
// them from accept(). They say nothing about the listening socket, so the
// listener waits on instead of ending.
bool connection_gone(int error) {
  switch (error) {
    case EINTR:
    case ECONNABORTED:
    case EPROTO:
    case ENETDOWN:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case EOPNOTSUPP:
    case ENETUNREACH:
      return true;
    default:
      return false;
  }
}

struct ListenerContext {
  UniqueFd socket;
  CallbackEmitter emit;
  OAuthDonePage page;
  std::shared_ptr<std::atomic<bool>> stop;
  std::uint16_t port = 0;
};

void announce(const CallbackEmitter& emit, std::string url) {
  // The URL carries the authorization code: it is never logged.
  try {
    if (emit) emit(std::move(url));
  } catch (const std::exception& e) {
    g_warning("sign-in listener: the callback could not be announced: %s", e.what());
  }
}

void serve(ListenerContext c) {
  const auto deadline = Clock::now() + kLifetime;
  const std::string page = render_done_page(c.page);

  while (!c.stop->load()) {
    if (Clock::now() > deadline) return;

    UniqueFd connection(::accept4(c.socket.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!connection) {
      const int error = errno;
      if (error == EAGAIN || error == EWOULDBLOCK) {
        std::this_thread::sleep_for(kAcceptPoll);
        continue;
      }
      if (connection_gone(error)) continue;
      g_warning("sign-in listener: accept failed, listener ends: %s", os_error(error).c_str());
      return;
    }

    set_nonblocking(connection.get(), false);
    set_timeouts(connection.get());
    const std::string path = request_path(read_request(connection.get()));

    if (is_callback_path(path)) {
      write_all(connection.get(), http_response("200 OK", "text/html; charset=utf-8", page));
      connection.reset();
      announce(c.emit, "http://127.0.0.1:" + std::to_string(c.port) + path);
      return;
    }
    write_all(connection.get(), http_response("404 Not Found", "text/plain", "not found"));
  }
}

}  // namespace

void OAuthListener::stop_current() {
  std::shared_ptr<StopFlag> previous;
  {
    std::lock_guard lock(mutex_);
    previous = std::exchange(current_, nullptr);
  }
  if (previous) previous->store(true);
}

void OAuthListener::stop() { stop_current(); }

ListenerStart OAuthListener::start(const OAuthDonePage& page, CallbackEmitter emit) {
  stop_current();

  UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket) return os_error(errno);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;  // any free port
  if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return os_error(errno);
  if (::listen(socket.get(), SOMAXCONN) != 0) return os_error(errno);
  socklen_t length = sizeof address;
  if (::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) return os_error(errno);
  const std::uint16_t port = ntohs(address.sin_port);
  if (!set_nonblocking(socket.get(), true)) return os_error(errno);

  auto flag = std::make_shared<StopFlag>(false);
  {
    std::lock_guard lock(mutex_);
    current_ = flag;
  }
  try {
    std::thread(serve, ListenerContext{std::move(socket), std::move(emit), page, flag, port}).detach();
  } catch (const std::system_error& e) {
    // No thread: the socket has been closed with the context; forget the flag.
    std::lock_guard lock(mutex_);
    if (current_ == flag) current_ = nullptr;
    return std::string("cannot start the sign-in listener: ") + e.what();
  }
  return port;
}

}  // namespace halvoren
