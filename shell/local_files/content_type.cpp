/*
 * Picks a media type from the last extension of a path's file name, ignoring ASCII case; the file
 * itself is never opened.
 */
#include "shell/local_files/content_type.h"

#include <array>
#include <string>
#include <utility>

namespace shell::local_files {
namespace {

// Keys must be lower case, as the lookup lowers only the extension. The count must equal the
// entries: a spare slot would hold an empty key, which a name ending in a dot would match.
constexpr std::array<std::pair<std::string_view, std::string_view>, 22> kTypes{{
    {"mp4", "video/mp4"},        {"m4v", "video/mp4"},   {"mov", "video/quicktime"}, {"webm", "video/webm"},
    {"mkv", "video/x-matroska"}, {"ogv", "video/ogg"},   {"m4a", "audio/mp4"},       {"mp3", "audio/mpeg"},
    {"wav", "audio/wav"},        {"ogg", "audio/ogg"},   {"oga", "audio/ogg"},       {"opus", "audio/ogg"},
    {"aac", "audio/aac"},        {"flac", "audio/flac"}, {"jpg", "image/jpeg"},      {"jpeg", "image/jpeg"},
    {"png", "image/png"},        {"gif", "image/gif"},   {"webp", "image/webp"},     {"avif", "image/avif"},
    {"heic", "image/heic"},      {"heif", "image/heif"},
}};

}  // namespace

std::string_view content_type_for(std::string_view path) {
  const auto slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  // A leading dot marks a hidden file, so ".mp4" has no extension, while "a.b.MP4" is looked up as
  // "mp4".
  if (dot == std::string_view::npos || dot == 0) return "application/octet-stream";
  std::string extension(name.substr(dot + 1));
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const auto& [known, type] : kTypes)
    if (extension == known) return type;
  return "application/octet-stream";
}

}  // namespace shell::local_files
