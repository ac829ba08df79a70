// The embedded front-end files and how a request path maps onto them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

// One file: its absolute path ("/assets/index-abc.js") and its bytes as one
// complete brotli stream.
struct AssetEntry {
  std::string_view path;
  const std::uint8_t* data;
  std::size_t size;
};

// A read-only table fixed at build time. Entries are sorted by path
// (byte order), so lookup is a binary search with no set-up work.
struct AssetTable {
  const AssetEntry* entries = nullptr;
  std::size_t count = 0;

  // Exact, case-sensitive path match.
  const AssetEntry* find(std::string_view path) const;
};

// Decodes one entry; nothing when the stream is corrupt.
std::optional<std::string> decompress(const AssetEntry& entry);

// The MIME type for a file path, by its extension.
std::string_view content_type_for(std::string_view path);

struct ServedAsset {
  std::string path;  // the entry that was served
  std::string content_type;
  std::string body;  // decoded bytes
};

// Maps a request path (as it arrives, "/settings" or "/") onto an entry:
// exact name, then name + ".html", then name + "/index.html", then
// "/index.html". `note` receives a line for every fallback taken.
std::optional<ServedAsset> serve_asset(const AssetTable& table, std::string_view request_path,
                                       const std::function<void(const std::string&)>& note = {});

}  // namespace shell
