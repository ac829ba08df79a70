#include "shell/local_files/local_file_server.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "shell/local_files/byte_range.h"
#include "shell/local_files/content_type.h"
#include "shell/main_thread.h"
#include "shell/page_protocol.h"

namespace shell::local_files {
namespace {

constexpr std::size_t kSecretBytes = 32;
// What one read takes from the disk, and how many read chunks may wait for
// the socket: the most a transfer ever holds is kChunksAhead + 1 chunks.
constexpr uint64_t kChunkBytes = 256 * 1024;
constexpr int kChunksAhead = 2;
constexpr const char* kTransferKey = "halvoren-local-file-transfer";

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

struct OpenedFile {
  OpenedFile(int descriptor, std::string opened_path) : fd(descriptor), path(std::move(opened_path)) {}
  FileDescriptor fd;
  std::string path;
  uint64_t size = 0;
};

std::optional<std::string> draw_secret() {
  if (sodium_init() < 0) return std::nullopt;
  unsigned char bytes[kSecretBytes];
  randombytes_buf(bytes, sizeof bytes);
  char hex[kSecretBytes * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  sodium_memzero(bytes, sizeof bytes);
  return std::string(hex);
}

bool same_secret(std::string_view given, const std::string& secret) {
  return given.size() == secret.size() && sodium_memcmp(given.data(), secret.data(), secret.size()) == 0;
}

// The absolute file path of a request path "/<secret>/<path>", or nothing
// when the secret is wrong or the path is not a clean absolute one. The
// HTTP library hands the path over percent-decoded, with dot segments
// resolved, and refuses an escaped NUL itself; the test of names with "%"
// in them notices if that ever changes.
std::optional<std::string> requested_path(std::string_view raw, const std::string& secret) {
  if (raw.empty() || raw.front() != '/') return std::nullopt;
  const auto slash = raw.find('/', 1);
  if (slash == std::string_view::npos || !same_secret(raw.substr(1, slash - 1), secret)) return std::nullopt;
  std::string path(raw.substr(slash));
  if (path.find('\0') != std::string::npos) return std::nullopt;
  return path;
}

// Opens a file that the admission lets through, when it is a regular file.
// Runs on a worker thread.
std::shared_ptr<const OpenedFile> open_admitted(const FileAdmission& admission, const std::string& path) {
  const auto target = admission(path);
  if (!target) return nullptr;
  // Non-blocking, so that a named pipe slipped in at the path cannot hold
  // the worker; it is then refused as no regular file.
  auto opened =
      std::make_shared<OpenedFile>(::open(target->c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK), *target);
  if (opened->fd.get() < 0) return nullptr;
  struct stat info {};
  if (::fstat(opened->fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
  // What was opened must be what the admission judged, not a file swapped
  // in at that path since.
  const std::string self = "/proc/self/fd/" + std::to_string(opened->fd.get());
  const GCharPtr opened_path(g_file_read_link(self.c_str(), nullptr));
  if (!opened_path || *target != opened_path.get()) return nullptr;
  opened->size = static_cast<uint64_t>(info.st_size);
  return opened;
}

struct Chunk {
  GBytesPtr bytes;
  std::string error;  // empty when the bytes were read
};

// Reads [offset, offset + length) in full, or says why not. Worker thread.
Chunk read_chunk(const OpenedFile& file, uint64_t offset, uint64_t length) {
  auto* buffer = static_cast<char*>(g_malloc(length));
  uint64_t done = 0;
  while (done < length) {
    const ssize_t n = ::pread(file.fd.get(), buffer + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      g_free(buffer);
      return Chunk{nullptr, n == 0 ? std::string("the file ended early") : std::string(g_strerror(errno))};
    }
    done += static_cast<uint64_t>(n);
  }
  return Chunk{GBytesPtr(g_bytes_new_take(buffer, length)), {}};
}

// One response in progress. Everything but the disk reads happens on the
// main loop; `msg` may only be touched while `finished` is false.
struct Transfer : std::enable_shared_from_this<Transfer> {
  SoupServerMessage* msg = nullptr;
  bool finished = false;
  std::shared_ptr<const OpenedFile> file;
  uint64_t next = 0;  // the next byte to read
  uint64_t end = 0;   // one past the last byte to send
  int waiting = 0;    // chunks handed to the message, not yet written
  bool reading = false;

  void read_ahead() {
    if (finished || reading || next >= end || waiting >= kChunksAhead) return;
    reading = true;
    const uint64_t offset = next;
    const uint64_t length = std::min(kChunkBytes, end - next);
    auto chunk = std::make_shared<Chunk>();
    run_in_background([file = file, chunk, offset, length] { *chunk = read_chunk(*file, offset, length); },
                      [self = shared_from_this(), chunk, length] { self->chunk_read(std::move(*chunk), length); });
  }

  void chunk_read(Chunk chunk, uint64_t length) {
    reading = false;
    if (finished) return;
    if (!chunk.bytes) {
      g_warning("local file %s could not be sent whole: %s", file->path.c_str(), chunk.error.c_str());
      cut_off();
      return;
    }
    SoupMessageBody* body = soup_server_message_get_response_body(msg);
    soup_message_body_append_bytes(body, chunk.bytes.get());
    next += length;
    ++waiting;
    if (next >= end) soup_message_body_complete(body);
    soup_server_message_unpause(msg);
    read_ahead();
  }

  void chunk_written() {
    if (waiting > 0) --waiting;
    read_ahead();
  }

  // The promised length can no longer be sent: closing the connection tells
  // the client that the body is incomplete.
  void cut_off() {
    finished = true;
    const GObjectPtr<GIOStream> stream = adopt(soup_server_message_steal_connection(msg));
    if (stream) g_io_stream_close(stream.get(), nullptr, nullptr);
  }
};

void set_common_headers(SoupServerMessage* msg) {
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
  soup_message_headers_replace(headers, "Access-Control-Allow-Origin", kOrigin);
  soup_message_headers_replace(headers, "Cache-Control", "no-store");
  soup_message_headers_replace(headers, "X-Content-Type-Options", "nosniff");
}

void answer_plain(SoupServerMessage* msg, guint status) {
  static constexpr std::string_view kNotFound = "Not Found";
  static constexpr std::string_view kMethod = "Method Not Allowed";
  const std::string_view text = status == SOUP_STATUS_NOT_FOUND ? kNotFound : kMethod;
  soup_server_message_set_status(msg, status, nullptr);
  soup_server_message_set_response(msg, "text/plain", SOUP_MEMORY_STATIC, text.data(), text.size());
}

// The file is open: status, headers and, for GET, the first chunks.
void respond(Transfer& transfer, std::shared_ptr<const OpenedFile> file) {
  SoupServerMessage* msg = transfer.msg;
  if (!file) {
    answer_plain(msg, SOUP_STATUS_NOT_FOUND);
    soup_server_message_unpause(msg);
    return;
  }
  SoupMessageHeaders* request = soup_server_message_get_request_headers(msg);
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
  const char* range_header = soup_message_headers_get_one(request, "Range");
  const ByteRange range =
      parse_byte_range(range_header ? std::optional<std::string_view>(range_header) : std::nullopt, file->size);
  // Ranges are answered here alone: the library must not re-cut the body.
  soup_message_headers_remove(request, "Range");
  soup_message_headers_replace(headers, "Accept-Ranges", "bytes");
  soup_message_headers_replace(headers, "Content-Type", std::string(content_type_for(file->path)).c_str());

  uint64_t length = file->size;
  uint64_t first = 0;
  switch (range.kind) {
    case ByteRange::Kind::unsatisfiable:
      soup_server_message_set_status(msg, SOUP_STATUS_REQUESTED_RANGE_NOT_SATISFIABLE, nullptr);
      soup_message_headers_replace(headers, "Content-Range", ("bytes */" + std::to_string(file->size)).c_str());
      length = 0;
      break;
    case ByteRange::Kind::part:
      soup_server_message_set_status(msg, SOUP_STATUS_PARTIAL_CONTENT, nullptr);
      soup_message_headers_set_content_range(headers, static_cast<goffset>(range.first),
                                             static_cast<goffset>(range.last), static_cast<goffset>(file->size));
      first = range.first;
      length = range.length();
      break;
    case ByteRange::Kind::whole:
      soup_server_message_set_status(msg, SOUP_STATUS_OK, nullptr);
      break;
  }
  soup_message_headers_set_content_length(headers, static_cast<goffset>(length));
  SoupMessageBody* body = soup_server_message_get_response_body(msg);
  soup_message_body_set_accumulate(body, FALSE);
  if (length == 0 || soup_server_message_get_method(msg) == SOUP_METHOD_HEAD) {
    soup_message_body_complete(body);
    soup_server_message_unpause(msg);
    return;
  }
  transfer.file = std::move(file);
  transfer.next = first;
  transfer.end = first + length;
  g_signal_connect(
      msg, "wrote-chunk",
      G_CALLBACK(+[](SoupServerMessage*, gpointer data) { static_cast<Transfer*>(data)->chunk_written(); }), &transfer);
  transfer.read_ahead();
}

// Ties a transfer to its message: the message holds it, and it learns when
// the message is done or gone.
std::shared_ptr<Transfer> attach_transfer(SoupServerMessage* msg) {
  auto transfer = std::make_shared<Transfer>();
  transfer->msg = msg;
  auto* holder = std::make_unique<std::shared_ptr<Transfer>>(transfer).release();  // the message owns it
  g_object_set_data_full(G_OBJECT(msg), kTransferKey, holder, [](gpointer data) {
    std::unique_ptr<std::shared_ptr<Transfer>> owned(static_cast<std::shared_ptr<Transfer>*>(data));
    (*owned)->finished = true;
  });
  g_signal_connect(msg, "finished", G_CALLBACK(+[](SoupServerMessage*, gpointer data) {
                     static_cast<Transfer*>(data)->finished = true;
                   }),
                   transfer.get());
  return transfer;
}

int listening_port(SoupServer* server) {
  GSList* uris = soup_server_get_uris(server);
  const int port = uris ? g_uri_get_port(static_cast<GUri*>(uris->data)) : 0;
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  return port;
}

}  // namespace

struct LocalFileServer::State {
  FileAdmission admission;
  std::string secret;
  std::string host;  // the Host header of requests meant for this server
};

namespace {

void handle_request(SoupServer*, SoupServerMessage* msg, const char*, GHashTable*, gpointer data) {
  const auto& state = **static_cast<std::shared_ptr<LocalFileServer::State>*>(data);
  set_common_headers(msg);
  const char* method = soup_server_message_get_method(msg);
  if (method != SOUP_METHOD_GET && method != SOUP_METHOD_HEAD) {
    soup_message_headers_replace(soup_server_message_get_response_headers(msg), "Allow", "GET, HEAD");
    answer_plain(msg, SOUP_STATUS_METHOD_NOT_ALLOWED);
    return;
  }
  // A page elsewhere that rebinds a host name of its own to 127.0.0.1
  // still sends that name.
  const char* host = soup_message_headers_get_one(soup_server_message_get_request_headers(msg), "Host");
  const auto path = requested_path(g_uri_get_path(soup_server_message_get_uri(msg)), state.secret);
  if (!host || state.host != host || !path) {
    answer_plain(msg, SOUP_STATUS_NOT_FOUND);
    return;
  }
  soup_server_message_pause(msg);
  auto transfer = attach_transfer(msg);
  auto opened = std::make_shared<std::shared_ptr<const OpenedFile>>();
  run_in_background([admission = state.admission, path = *path, opened] { *opened = open_admitted(admission, path); },
                    [transfer, opened] {
                      if (!transfer->finished) respond(*transfer, std::move(*opened));
                    });
}

}  // namespace

std::unique_ptr<LocalFileServer> LocalFileServer::start(FileAdmission admission, std::string& error) {
  auto secret = draw_secret();
  if (!secret) {
    error = "no random source for the local file secret";
    return nullptr;
  }
  auto server = adopt(SOUP_SERVER(g_object_new(SOUP_TYPE_SERVER, nullptr)));
  GErrorPtr listen_error;
  if (!soup_server_listen_local(server.get(), 0, SOUP_SERVER_LISTEN_IPV4_ONLY, listen_error.out())) {
    error = "the local file endpoint cannot listen: " + listen_error.message();
    return nullptr;
  }
  const int port = listening_port(server.get());
  auto state = std::make_shared<State>(State{std::move(admission), std::move(*secret), ""});
  state->host = "127.0.0.1:" + std::to_string(port);
  soup_server_add_handler(
      server.get(), nullptr, handle_request, std::make_unique<std::shared_ptr<State>>(state).release(),
      [](gpointer data) { std::unique_ptr<std::shared_ptr<State>>(static_cast<std::shared_ptr<State>*>(data)); });
  return std::make_unique<LocalFileServer>(Started{}, std::move(server), std::move(state), port);
}

LocalFileServer::LocalFileServer(Started, GObjectPtr<SoupServer> server, std::shared_ptr<State> state, int port)
    : server_(std::move(server)),
      state_(std::move(state)),
      port_(port),
      base_url_("http://" + state_->host + "/" + state_->secret + "/") {}

LocalFileServer::~LocalFileServer() {
  if (server_) soup_server_disconnect(server_.get());
}

}  // namespace shell::local_files
