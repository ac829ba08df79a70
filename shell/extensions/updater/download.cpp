/*
 * Downloads one URL into a new local file as a chain of asynchronous steps, in which each
 * completion callback starts the next operation. send() leads to on_sent(), which creates the
 * file; after on_created(), read_next(), on_read() and on_written() loop until the end of the
 * body, and on_closed() reports success. A single operation of the chain is pending at a time, so
 * the members need no locking. Each step that fails ends in finish(), which closes the streams and
 * reports the result once.
 */
#include "shell/extensions/updater/download.h"

#include <gio/gio.h>

#include <utility>

namespace shell::updater {
namespace {

// Async callbacks keep the download alive until they have run.
using Holder = std::shared_ptr<Download>;

// Adapts a member function to the C callback GIO expects. `data` is a heap-allocated Holder made
// by the step that started the operation.
template <void (Download::*Method)(GAsyncResult*)>
void resume(GObject*, GAsyncResult* result, gpointer data) {
  // Takes the Holder back and deletes it only after Method returns, so the download survives even
  // when a callback drops the owner's last reference.
  std::unique_ptr<Holder> self(static_cast<Holder*>(data));
  ((**self).*Method)(result);
}

// Closing only releases the stream here; there is nothing left to report.
void close_in_background(GObjectPtr<GInputStream> stream) {
  if (!stream) return;
  g_input_stream_close_async(
      stream.release(), G_PRIORITY_DEFAULT, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer) {
        const auto owned = adopt(G_INPUT_STREAM(source));  // the reference released above
        g_input_stream_close_finish(owned.get(), result, nullptr);
      },
      nullptr);
}

// The reference given up by release() is the one the callback adopts again, so the stream lives
// until its close has ended, independent of any Download.
void close_in_background(GObjectPtr<GFileOutputStream> stream) {
  if (!stream) return;
  g_output_stream_close_async(
      G_OUTPUT_STREAM(stream.release()), G_PRIORITY_DEFAULT, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer) {
        const auto owned = adopt(G_OUTPUT_STREAM(source));  // the reference released above
        g_output_stream_close_finish(owned.get(), result, nullptr);
      },
      nullptr);
}

// Cancellation arrives as an ordinary GIO error from whichever operation was pending, so it is
// told apart here for all steps.
std::string describe(const GErrorPtr& error) {
  if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return "download cancelled";
  return "download failed: " + error.message();
}

}  // namespace

std::shared_ptr<Download> Download::start(SoupSession* session, const std::string& url, const std::string& path,
                                          Events events) {
  std::shared_ptr<Download> download(new Download(session, url, path, std::move(events)));
  // Sending cannot move into the constructor: shared_from_this() works only once a shared_ptr owns
  // the object. For a URL that does not parse, `done` runs before start() returns.
  download->send();
  return download;
}

Download::Download(SoupSession* session, std::string url, std::string path, Events events)
    : session_(retain(session)),
      url_(std::move(url)),
      path_(std::move(path)),
      events_(std::move(events)),
      cancellable_(adopt(g_cancellable_new())) {}

Download::~Download() {
  close_in_background(std::move(input_));
  close_in_background(std::move(output_));
}

// Only triggers the cancellable. The pending operation, or the next one started, then fails and
// its callback reaches finish(); after finish() this changes nothing for `done`.
void Download::cancel() { g_cancellable_cancel(cancellable_.get()); }

void Download::send() {
  message_ = adopt(soup_message_new("GET", url_.c_str()));
  if (!message_) {
    finish("download failed: not a valid URL: " + url_);
    return;
  }
  soup_session_send_async(session_.get(), message_.get(), G_PRIORITY_DEFAULT, cancellable_.get(),
                          resume<&Download::on_sent>, std::make_unique<Holder>(shared_from_this()).release());
}

void Download::on_sent(GAsyncResult* result) {
  GErrorPtr error;
  input_ = adopt(soup_session_send_finish(session_.get(), result, error.out()));
  if (!input_) return finish(describe(error));
  const unsigned status = soup_message_get_status(message_.get());
  if (status < 200 || status > 299) {
    const char* reason = soup_message_get_reason_phrase(message_.get());
    return finish("the package download answered HTTP " + std::to_string(status) +
                  (reason && *reason ? std::string(" (") + reason + ")" : std::string()));
  }
  // Stays empty for an answer without a Content-Length, such as a chunked one; the size limit then
  // rests on the check in on_read().
  std::optional<uint64_t> length;
  SoupMessageHeaders* headers = soup_message_get_response_headers(message_.get());
  if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH)
    length = static_cast<uint64_t>(soup_message_headers_get_content_length(headers));
  if (length && *length > kMaxDownloadSize) return finish("download failed: the package is too large");
  if (events_.started) events_.started(length);

  // Creating, rather than replacing, makes an existing file at the path an error, so its content
  // is left alone.
  file_ = adopt(g_file_new_for_path(path_.c_str()));
  g_file_create_async(file_.get(), G_FILE_CREATE_PRIVATE, G_PRIORITY_DEFAULT, cancellable_.get(),
                      resume<&Download::on_created>, std::make_unique<Holder>(shared_from_this()).release());
}

void Download::on_created(GAsyncResult* result) {
  GErrorPtr error;
  output_ = adopt(g_file_create_finish(file_.get(), result, error.out()));
  if (!output_) return finish(describe(error));
  read_next();
}

void Download::read_next() {
  g_input_stream_read_bytes_async(input_.get(), 64 * 1024, G_PRIORITY_DEFAULT, cancellable_.get(),
                                  resume<&Download::on_read>, std::make_unique<Holder>(shared_from_this()).release());
}

void Download::on_read(GAsyncResult* result) {
  GErrorPtr error;
  // The bytes are kept in a member because the asynchronous write borrows them without copying;
  // on_written() releases them.
  pending_.reset(g_input_stream_read_bytes_finish(input_.get(), result, error.out()));
  if (!pending_) return finish(describe(error));
  const gsize size = g_bytes_get_size(pending_.get());
  // Zero bytes mean the end of the body, while an error gives null above. The output stays in
  // output_ during its close, because on_closed() needs it and a failed close must still fail the
  // download.
  if (size == 0) {
    close_in_background(std::move(input_));
    g_output_stream_close_async(G_OUTPUT_STREAM(output_.get()), G_PRIORITY_DEFAULT, cancellable_.get(),
                                resume<&Download::on_closed>, std::make_unique<Holder>(shared_from_this()).release());
    return;
  }
  // Checked before writing, so the file never exceeds the limit: with 10 bytes of room left, a
  // 10-byte chunk is written and an 11-byte one ends the download.
  if (written_ + size > kMaxDownloadSize) return finish("download failed: the package is too large");
  g_output_stream_write_all_async(G_OUTPUT_STREAM(output_.get()), g_bytes_get_data(pending_.get(), nullptr), size,
                                  G_PRIORITY_DEFAULT, cancellable_.get(), resume<&Download::on_written>,
                                  std::make_unique<Holder>(shared_from_this()).release());
}

void Download::on_written(GAsyncResult* result) {
  GErrorPtr error;
  gsize size = 0;
  if (!g_output_stream_write_all_finish(G_OUTPUT_STREAM(output_.get()), result, &size, error.out()))
    return finish(describe(error));
  written_ += size;
  pending_.reset();
  if (events_.chunk) events_.chunk(size);
  read_next();
}

void Download::on_closed(GAsyncResult* result) {
  GErrorPtr error;
  const bool closed = g_output_stream_close_finish(G_OUTPUT_STREAM(output_.get()), result, error.out());
  // Emptied before finish(), which would otherwise close the same stream a second time.
  output_.reset();
  if (!closed) return finish(describe(error));
  finish(std::nullopt);
}

void Download::finish(std::optional<std::string> error) {
  if (finished_) return;
  // Set before `done` runs, so a nested call cannot report a second result.
  finished_ = true;
  close_in_background(std::move(input_));
  close_in_background(std::move(output_));
  if (events_.done) events_.done(std::move(error));
}

}  // namespace shell::updater
