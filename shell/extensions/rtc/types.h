// The values the engine hands out and takes: descriptions, candidates,
// transceivers, and failures named as the browser names them.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace shell::rtc {

// A failure with the browser's error name ("InvalidStateError",
// "OperationError", "NotFoundError", "TypeError") and a message.
struct Failure {
  std::string name;
  std::string message;
};

template <typename T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: implicit on purpose
  Result(Failure failure) : value_(std::move(failure)) {}

  explicit operator bool() const { return std::holds_alternative<T>(value_); }
  T& value() { return std::get<T>(value_); }
  const T& value() const { return std::get<T>(value_); }
  const Failure& failure() const { return std::get<Failure>(value_); }

 private:
  std::variant<T, Failure> value_;
};

// No failure means done.
using Status = std::optional<Failure>;

enum class MediaKind { audio, video };
enum class Direction { sendrecv, sendonly, recvonly, inactive };

const char* to_string(MediaKind kind);
const char* to_string(Direction direction);
std::optional<MediaKind> media_kind(const std::string& text);
std::optional<Direction> direction(const std::string& text);

struct Description {
  std::string type;  // "offer", "answer" or "pranswer"
  std::string sdp;
};

// A candidate as the page hands it to addIceCandidate.
struct RemoteCandidate {
  std::string candidate;  // empty: the end of the remote candidates
  std::optional<std::string> mid;
  std::optional<int> mline;
};

// A candidate the engine found, as onicecandidate reports it.
struct LocalCandidate {
  std::string candidate;
  std::string mid;
  int mline = 0;
};

struct TransceiverInfo {
  int index = 0;
  MediaKind kind = MediaKind::audio;
  Direction direction = Direction::sendrecv;
  std::optional<std::string> mid;
  bool sending_track = false;  // a local track is attached to its sender
};

// A remote track that started arriving.
struct TrackInfo {
  std::string id;
  MediaKind kind = MediaKind::audio;
  std::optional<std::string> mid;
  int transceiver = 0;
};

}  // namespace shell::rtc
