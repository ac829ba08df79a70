/*
 * Splits version text into three numbers with optional pre-release and build parts, and joins them
 * again. parse() cuts the tails off first, leaving the dotted core for parse_number().
 */
#include "shell/config.h"

#include <charconv>

namespace shell {
namespace {

// "0" passes but "01" does not. The end check refuses "3x", and a value too large for unsigned
// fails through ec.
bool parse_number(const std::string& text, unsigned& out) {
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::optional<SemanticVersion> SemanticVersion::parse(const std::string& text) {
  SemanticVersion version;
  std::string core = text;
  // Build is cut first because it may contain a dash: "1.2.3-rc.1+b-7" yields build "b-7", then
  // pre "rc.1", then core "1.2.3".
  if (auto plus = core.find('+'); plus != std::string::npos) {
    version.build = core.substr(plus + 1);
    core.resize(plus);
  }
  if (auto dash = core.find('-'); dash != std::string::npos) {
    version.pre = core.substr(dash + 1);
    core.resize(dash);
    if (version.pre.empty()) return std::nullopt;
  }
  const auto first = core.find('.');
  const auto second = first == std::string::npos ? std::string::npos : core.find('.', first + 1);
  if (second == std::string::npos || core.find('.', second + 1) != std::string::npos) return std::nullopt;
  if (!parse_number(core.substr(0, first), version.major) ||
      !parse_number(core.substr(first + 1, second - first - 1), version.minor) ||
      !parse_number(core.substr(second + 1), version.patch))
    return std::nullopt;
  return version;
}

std::string SemanticVersion::to_string() const {
  std::string out = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre.empty()) out += "-" + pre;
  if (!build.empty()) out += "+" + build;
  return out;
}

}  // namespace shell
