// Which bytes of a file a request's Range header asks for.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace shell::local_files {

struct ByteRange {
  enum class Kind {
    whole,          // no usable Range header: answer the whole file (200)
    part,           // answer bytes first..last, both included (206)
    unsatisfiable,  // the range lies beyond the file (416)
  };
  Kind kind = Kind::whole;
  uint64_t first = 0;
  uint64_t last = 0;

  uint64_t length() const { return kind == Kind::part ? last - first + 1 : 0; }
};

// Reads one "bytes=" range of a file of `size` bytes: "a-b", "a-" or the
// suffix "-n". `header` is the header's value, or nothing when absent.
//
// A header this server cannot use (another unit, a malformed value, a
// range whose end precedes its start, several ranges) is ignored and the
// whole file answered, as HTTP allows. A start at or past the end of the
// file, a suffix of zero bytes, or any range of an empty file cannot be
// satisfied. An end past the file, or a suffix longer than the file, is cut
// to the file.
ByteRange parse_byte_range(std::optional<std::string_view> header, uint64_t size);

}  // namespace shell::local_files
