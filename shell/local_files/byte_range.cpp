/*
 * Turns a Range header and a file size into the whole file, one inclusive part or an unsatisfiable
 * range. Syntax is judged before size, so a malformed header yields the whole file even when the
 * file is empty.
 */
#include "shell/local_files/byte_range.h"

#include <limits>

namespace shell::local_files {
namespace {

constexpr uint64_t kHuge = std::numeric_limits<uint64_t>::max();

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Ignores ASCII case, so "Bytes=0-5" is accepted too.
bool starts_with_unit(std::string_view text) {
  constexpr std::string_view kUnit = "bytes=";
  if (text.size() < kUnit.size()) return false;
  for (std::size_t i = 0; i < kUnit.size(); ++i) {
    const char c = text[i];
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != kUnit[i]) return false;
  }
  return true;
}

// Decimal digits only; a number too large for 64 bits saturates, which
// lies past any file.
std::optional<uint64_t> number(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<uint64_t>(c - '0');
    // Tests before multiplying, so nothing wraps: 18446744073709551615 still fits exactly, while a
    // last digit of 6 saturates. Once saturated, the value stays so for the remaining digits.
    value = value > (kHuge - digit) / 10 ? kHuge : value * 10 + digit;
  }
  return value;
}

ByteRange whole() { return ByteRange{}; }
ByteRange unsatisfiable() { return ByteRange{ByteRange::Kind::unsatisfiable, 0, 0}; }
ByteRange part(uint64_t first, uint64_t last) { return ByteRange{ByteRange::Kind::part, first, last}; }

}  // namespace

ByteRange parse_byte_range(std::optional<std::string_view> header, uint64_t size) {
  if (!header) return whole();
  const std::string_view value = trim(*header);
  if (!starts_with_unit(value)) return whole();
  const std::string_view asked = trim(value.substr(6));
  if (asked.find(',') != std::string_view::npos) return whole();
  const auto dash = asked.find('-');
  if (dash == std::string_view::npos) return whole();
  const std::string_view before = trim(asked.substr(0, dash));
  const std::string_view after = trim(asked.substr(dash + 1));

  if (before.empty()) {
    const auto suffix = number(after);
    if (!suffix) return whole();
    if (*suffix == 0 || size == 0) return unsatisfiable();
    // An empty file has already returned, so size - 1 cannot wrap. For 2000 bytes, "-500" gives
    // 1500..1999 and "-5000" gives 0..1999.
    return part(*suffix >= size ? 0 : size - *suffix, size - 1);
  }
  const auto first = number(before);
  if (!first) return whole();
  std::optional<uint64_t> last;
  if (!after.empty()) {
    last = number(after);
    if (!last || *last < *first) return whole();
  }
  // Besides refusing a late start, this guarantees a size of at least 1 for the subtraction below.
  // For 1000 bytes, "200-4999" gives 200..999 and "1000-" is unsatisfiable.
  if (*first >= size) return unsatisfiable();
  return part(*first, last && *last < size - 1 ? *last : size - 1);
}

}  // namespace shell::local_files
