/*
 * Turns a request path into a decoded front-end file with its MIME type. serve_asset() tries a
 * fixed list of candidate names against the sorted table, and the first entry found is
 * decompressed and typed by its own name. Decoded bytes are not cached, so a repeated request
 * decodes the entry again. After a successful decode the compressed source pages are offered back
 * to the kernel.
 */
#include "shell/assets.h"

#include <brotli/decode.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <utility>

namespace shell {

// Relies on the entries being sorted by path in byte order. lower_bound stops at the first path
// not less than the key, which may be a different, later path, hence the equality test. An empty
// table gives end at once and so nullptr.
const AssetEntry* AssetTable::find(std::string_view path) const {
  const AssetEntry* end = entries + count;
  const AssetEntry* it = std::lower_bound(
      entries, end, path, [](const AssetEntry& entry, std::string_view key) { return entry.path < key; });
  return it != end && it->path == path ? it : nullptr;
}

namespace {

// The compressed bytes live in the program's read-only data: once an entry
// is decompressed, the pages it alone fills need not stay resident (a font
// face is megabytes). Paging them out keeps their contents; a later request
// reads them in again. A kernel without MADV_PAGEOUT just keeps them.
void page_out(const uint8_t* data, size_t size) {
  const long page_size = sysconf(_SC_PAGESIZE);
  if (page_size <= 0) return;
  const auto page = static_cast<uintptr_t>(page_size);
  // The start rounds up and the end rounds down, so pages shared with neighbouring data are left
  // alone. With 4096-byte pages, 0x3000 bytes at 0x1100 give 0x2000 to 0x4000, two whole pages.
  // Data that fills no whole page gives end <= begin and is skipped.
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(page - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_PAGEOUT);
}

}  // namespace

std::optional<std::string> decompress(const AssetEntry& entry) {
  auto state = std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)>(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!state) return std::nullopt;
  std::string out;
  std::array<uint8_t, 64 * 1024> chunk{};
  // The whole stream is offered at once; the decoder advances available_in and next_in itself, so
  // they must survive from one round to the next.
  size_t available_in = entry.size;
  const uint8_t* next_in = entry.data;
  for (;;) {
    size_t available_out = chunk.size();
    uint8_t* next_out = chunk.data();
    BrotliDecoderResult result =
        BrotliDecoderDecompressStream(state.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // available_out is now the unused part of the chunk: with 60000 of 65536 bytes left, 5536 are
    // appended. This comes before the result is tested because the last round can carry output
    // too.
    out.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - available_out);
    if (result == BROTLI_DECODER_RESULT_SUCCESS) {
      page_out(entry.data, entry.size);
      return out;
    }
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    return std::nullopt;  // corrupt, or the stream ended early
  }
}

std::string_view content_type_for(std::string_view path) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html"},
      {".htm", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".wav", "audio/wav"},
      {".otf", "font/otf"},
      {".ttf", "font/ttf"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/vnd.microsoft.icon"},
      {".txt", "text/plain"},
      {".wasm", "application/wasm"},
      {".mp3", "audio/mpeg"},
  };
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  // A dot before the last slash belongs to a folder: "/v1.2/readme" has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return "application/octet-stream";
  // Taken from the last dot and lowercased, so "/app.min.JS" matches ".js".
  std::string ext(path.substr(dot));
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& [suffix, type] : kTypes)
    if (ext == suffix) return type;
  return "application/octet-stream";
}

std::optional<ServedAsset> serve_asset(const AssetTable& table, std::string_view request_path,
                                       const std::function<void(const std::string&)>& note) {
  std::string name(request_path);
  while (!name.empty() && name.front() == '/') name.erase(0, 1);
  // "/" and an empty path both become index.html, which then matches as the exact name and
  // produces no note.
  if (name.empty()) name = "index.html";

  // For "/settings" these are "/settings", "/settings.html", "/settings/index.html" and
  // "/index.html". The last lets a path known only to the page's own routing load the front end.
  const std::string candidates[] = {"/" + name, "/" + name + ".html", "/" + name + "/index.html", "/index.html"};
  for (size_t i = 0; i < std::size(candidates); ++i) {
    const AssetEntry* entry = table.find(candidates[i]);
    if (!entry) continue;
    if (i > 0 && note) note("asset " + std::string(request_path) + " not found; serving " + candidates[i]);
    auto body = decompress(*entry);
    // A corrupt entry ends the request; later candidates are not tried in its place.
    if (!body) return std::nullopt;
    // The type follows the entry served, not the request: "/settings" answered from
    // "/settings.html" is text/html.
    return ServedAsset{candidates[i], std::string(content_type_for(candidates[i])), std::move(*body)};
  }
  // Reached only when the table lacks "/index.html" as well.
  return std::nullopt;
}

}  // namespace shell
