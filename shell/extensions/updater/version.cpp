/*
 * Orders two parsed versions by their numbers first and by their pre-release text only when those
 * tie. compare_versions returns at the first difference, and compare_pre does the same over the
 * dot-separated identifiers. No state is kept between calls.
 */
#include "shell/extensions/updater/version.h"

#include <string_view>
#include <vector>

namespace shell::updater {
namespace {

// "beta.2" gives "beta" and "2". The views point into the caller's text, which must outlive them.
std::vector<std::string_view> identifiers(std::string_view text) {
  std::vector<std::string_view> parts;
  if (text.empty()) return parts;
  for (;;) {
    const auto dot = text.find('.');
    parts.push_back(text.substr(0, dot));
    if (dot == std::string_view::npos) return parts;
    text.remove_prefix(dot + 1);
  }
}

bool numeric(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

int sign(int value) { return (value > 0) - (value < 0); }

// Numbers of any length, without converting them (no overflow).
int compare_numbers(std::string_view a, std::string_view b) {
  while (a.size() > 1 && a.front() == '0') a.remove_prefix(1);
  while (b.size() > 1 && b.front() == '0') b.remove_prefix(1);
  // With leading zeros gone the longer number is larger: "10" beats "9", which a text comparison
  // would get backwards.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return sign(a.compare(b));
}

int compare_pre(std::string_view a, std::string_view b) {
  // A release ranks above every pre-release of it.
  if (a.empty() || b.empty()) return a.empty() == b.empty() ? 0 : (a.empty() ? 1 : -1);
  const auto left = identifiers(a);
  const auto right = identifiers(b);
  for (size_t i = 0; i < left.size() && i < right.size(); ++i) {
    const bool left_number = numeric(left[i]);
    const bool right_number = numeric(right[i]);
    int order = 0;
    // For "beta.2" against "beta.10" the first pair ties and the second compares as numbers, so
    // beta.2 is older.
    if (left_number && right_number)
      order = compare_numbers(left[i], right[i]);
    else if (left_number != right_number)
      order = left_number ? -1 : 1;
    else
      order = sign(left[i].compare(right[i]));
    if (order != 0) return order;
  }
  if (left.size() == right.size()) return 0;
  return left.size() < right.size() ? -1 : 1;
}

// Subtracting would wrap around: 1u - 2u is a large positive number.
int compare_unsigned(unsigned a, unsigned b) { return (a > b) - (a < b); }

}  // namespace

int compare_versions(const SemanticVersion& a, const SemanticVersion& b) {
  if (int order = compare_unsigned(a.major, b.major)) return order;
  if (int order = compare_unsigned(a.minor, b.minor)) return order;
  if (int order = compare_unsigned(a.patch, b.patch)) return order;
  return compare_pre(a.pre, b.pre);
}

}  // namespace shell::updater
