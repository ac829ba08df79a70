/*
 * Works on path text alone and never asks the file system, so a ".." removes the segment before it
 * even where that is a symbolic link. join and resolve first put one string together and then
 * leave the cleaning up to normalize; dirname, basename and extname cut the text as it stands.
 */
#include "shell/extensions/path/path_ops.h"

namespace shell::path_ops {
namespace {

// Empty segments vanish: "/a//b/" gives "a" and "b". The leading and trailing slashes are lost
// too, so normalize notes them beforehand.
std::vector<std::string> split(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (c == '/') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

// Stops at one character, so that the root "/" survives.
std::string strip_trailing_slashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

bool is_absolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

std::string normalize(const std::string& path) {
  if (path.empty()) return ".";
  const bool absolute = is_absolute(path);
  const bool trailing = path.back() == '/';
  std::vector<std::string> out;
  for (const auto& part : split(path)) {
    if (part == ".") continue;
    if (part == "..") {
      // A ".." cancels a real segment, but not an earlier "..". At the root it is dropped: "/../b"
      // gives "/b", while "a/../../b" gives "../b".
      if (!out.empty() && out.back() != "..")
        out.pop_back();
      else if (!absolute)
        out.push_back("..");
      continue;
    }
    out.push_back(part);
  }
  std::string result = absolute ? "/" : "";
  for (size_t i = 0; i < out.size(); ++i) result += (i ? "/" : "") + out[i];
  if (result.empty()) return absolute ? "/" : ".";
  // A trailing slash is kept, "a//b/" giving "a/b/"; the root already ends in one.
  if (trailing && result != "/") result += "/";
  return result;
}

std::string join(const std::vector<std::string>& parts) {
  std::string joined;
  for (const auto& part : parts) {
    // Empty parts add no slash, so a leading one cannot make the result absolute: "" and "a" give
    // "a".
    if (part.empty()) continue;
    joined += joined.empty() ? part : "/" + part;
  }
  return normalize(joined);
}

std::string resolve(const std::vector<std::string>& parts, const std::string& cwd) {
  std::string resolved;
  // Prepends parts until the text is absolute: from "/a", "b", "../c" it grows to "/a/b/../c",
  // which normalizes to "/a/c". Parts to the left of an absolute one are ignored.
  for (auto it = parts.rbegin(); it != parts.rend() && !is_absolute(resolved); ++it) {
    if (it->empty()) continue;
    resolved = resolved.empty() ? *it : *it + "/" + resolved;
  }
  // Only reached with no absolute part; with no text at all the result is `cwd` itself.
  if (!is_absolute(resolved)) resolved = cwd + (resolved.empty() ? "" : "/" + resolved);
  return strip_trailing_slashes(normalize(resolved));
}

std::string dirname(const std::string& path) {
  if (path.empty()) return ".";
  const std::string trimmed = strip_trailing_slashes(path);
  const auto slash = trimmed.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  // Strips again for doubled slashes: "a//b" is cut to "a/" and then to "a".
  return strip_trailing_slashes(trimmed.substr(0, slash));
}

std::string basename(const std::string& path, const std::optional<std::string>& ext) {
  std::string trimmed = strip_trailing_slashes(path);
  if (trimmed == "/") return "";
  const auto slash = trimmed.rfind('/');
  std::string base = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
  // The extension goes only if something is left before it: "a.txt" without ".txt" is "a", but
  // ".txt" stays whole.
  if (ext && !ext->empty() && base.size() > ext->size() &&
      base.compare(base.size() - ext->size(), ext->size(), *ext) == 0)
    base.resize(base.size() - ext->size());
  return base;
}

std::string extname(const std::string& path) {
  const std::string base = basename(path);
  const auto dot = base.rfind('.');
  // A leading dot marks a hidden file, not an extension: ".bashrc" gives "", "a.tar.gz" gives
  // ".gz".
  if (dot == std::string::npos || dot == 0) return "";
  return base.substr(dot);
}

}  // namespace shell::path_ops
