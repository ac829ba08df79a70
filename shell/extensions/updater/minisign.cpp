/*
 * Parses minisign keys and signatures and verifies data against them with libsodium. A configured
 * key passes through an outer Base64 layer before parse_public_key() reads its lines;
 * parse_signature() gives the matching structure for a signature, and verify() checks the two
 * together. Mind the two meanings of an empty result: from a parser it means failure with `error`
 * set, from verify() and verify_file() it means success. Each entry point that uses libsodium
 * calls sodium_init() first, which may be repeated and is negative only on failure.
 */
#include "shell/extensions/updater/minisign.h"

#include <glib.h>
#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "shell/gobject_ptr.h"

namespace shell::updater {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

// Lines without their "\n" or "\r\n"; a final line end (or several) adds no line.
std::vector<std::string_view> lines_of(std::string_view text) {
  // The views point into `text`, which must outlive them. "a\r\nb\n" gives "a" and "b"; an empty
  // line in the middle is kept and counts, so a parser expecting a fixed number of lines refuses
  // it.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// Strict Base64 (standard alphabet, padded); nothing when the text is not
// exactly that or does not decode to `size` bytes.
std::optional<std::vector<unsigned char>> decode_exact(std::string_view text, size_t size) {
  // Base64 decodes to fewer bytes than it has characters, so the text's length is always room
  // enough.
  std::vector<unsigned char> out(text.size());
  size_t length = 0;
  const char* end = nullptr;
  // When given `end`, libsodium stops at the first character it cannot use and still reports
  // success. Comparing `end` with the end of the text is what refuses trailing characters.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size() || length != size)
    return std::nullopt;
  out.resize(length);
  return out;
}

// `from` must hold at least offset + N bytes. The callers ensure it by decoding to an exact size
// first: 10 + 32 = 42 for a key, 10 + 64 = 74 for a signature.
template <size_t N>
void copy_into(std::array<unsigned char, N>& to, const std::vector<unsigned char>& from, size_t offset) {
  std::copy(from.begin() + static_cast<std::ptrdiff_t>(offset), from.begin() + static_cast<std::ptrdiff_t>(offset + N),
            to.begin());
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

std::string key_id_text(const std::array<unsigned char, 8>& key_id) {
  // minisign prints the id as a little-endian 64-bit number.
  std::string text;
  // Two hex digits and the final NUL.
  char digits[3];
  // Walks from the last byte to the first, so the bytes 01 02 03 04 05 06 07 08 print as
  // "0807060504030201".
  for (auto it = key_id.rbegin(); it != key_id.rend(); ++it) {
    std::snprintf(digits, sizeof digits, "%02X", *it);
    text += digits;
  }
  return text;
}

std::optional<MinisignKey> parse_public_key(std::string_view text, std::string& error) {
  if (sodium_init() < 0) {
    error = "the signature library could not be initialised";
    return std::nullopt;
  }
  const auto lines = lines_of(text);
  if (lines.size() != 2 || !starts_with(lines[0], kUntrusted)) {
    error = "the public key is not a minisign public key (expected an untrusted comment line and a key line)";
    return std::nullopt;
  }
  // Layout: bytes 0 and 1 name the algorithm, 2 to 9 are the key id and 10 to 41 the key, 42 bytes
  // in all.
  const auto bytes = decode_exact(lines[1], 2 + 8 + 32);
  if (!bytes) {
    error = "the public key line is not the Base64 of a minisign Ed25519 key";
    return std::nullopt;
  }
  // A key is marked "Ed" whichever way its signatures are made; "ED" occurs only in signatures and
  // is refused here.
  if ((*bytes)[0] != 'E' || (*bytes)[1] != 'd') {
    error = "the public key uses an unknown algorithm (expected Ed25519)";
    return std::nullopt;
  }
  MinisignKey key;
  copy_into(key.key_id, *bytes, 2);
  copy_into(key.public_key, *bytes, 10);
  return key;
}

std::optional<MinisignKey> parse_public_key_base64(std::string_view base64, std::string& error) {
  if (sodium_init() < 0) {
    error = "the signature library could not be initialised";
    return std::nullopt;
  }
  // Only the outer layer is undone here. The text may not contain a line break, even at its end,
  // because no characters are ignored while decoding.
  std::vector<unsigned char> text(base64.size());
  size_t length = 0;
  const char* end = nullptr;
  if (base64.empty() ||
      sodium_base642bin(text.data(), text.size(), base64.data(), base64.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != base64.data() + base64.size()) {
    error = "the configured public key is not Base64 text";
    return std::nullopt;
  }
  return parse_public_key(std::string_view(reinterpret_cast<const char*>(text.data()), length), error);
}

std::optional<MinisignSignature> parse_signature(std::string_view text, std::string& error) {
  if (sodium_init() < 0) {
    error = "the signature library could not be initialised";
    return std::nullopt;
  }
  const auto lines = lines_of(text);
  if (lines.size() != 4 || !starts_with(lines[0], kUntrusted) || !starts_with(lines[2], kTrusted)) {
    error =
        "the signature is not a minisign signature (expected four lines: untrusted comment, signature, "
        "trusted comment, global signature)";
    return std::nullopt;
  }
  const auto bytes = decode_exact(lines[1], 2 + 8 + 64);
  if (!bytes) {
    error = "the signature line is not the Base64 of a minisign Ed25519 signature";
    return std::nullopt;
  }
  MinisignSignature signature;
  // The second letter's case decides what verify() checks: "ED" the hash, "Ed" the data itself,
  // for which `prehashed` keeps its default of false.
  if ((*bytes)[0] == 'E' && (*bytes)[1] == 'D') {
    signature.prehashed = true;
  } else if (!((*bytes)[0] == 'E' && (*bytes)[1] == 'd')) {
    error = "the signature uses an unknown algorithm (expected Ed25519)";
    return std::nullopt;
  }
  copy_into(signature.key_id, *bytes, 2);
  copy_into(signature.signature, *bytes, 10);
  const auto global = decode_exact(lines[3], 64);
  if (!global) {
    error = "the global signature line is not the Base64 of an Ed25519 signature";
    return std::nullopt;
  }
  copy_into(signature.global_signature, *global, 0);
  // Copied, because the lines are views into the caller's text. The comment must stay byte for
  // byte as it was, since the global signature covers it; only the line end is gone.
  signature.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  return signature;
}

std::optional<std::string> verify(const MinisignKey& key, const MinisignSignature& signature, std::string_view data) {
  if (sodium_init() < 0) return "the signature library could not be initialised";
  // Compared first to give a helpful message for a wrong key. Equal ids prove nothing by
  // themselves; the two signature checks below decide.
  if (signature.key_id != key.key_id)
    return "the signature was made with another key (key id " + key_id_text(signature.key_id) +
           ", the trusted key is " + key_id_text(key.key_id) + ")";

  const auto* message = reinterpret_cast<const unsigned char*>(data.data());
  unsigned long long message_size = data.size();
  std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
  static_assert(crypto_generichash_BYTES_MAX == 64, "minisign hashes with BLAKE2b-512");
  // From here on message and message_size describe what was signed: the 64-byte hash or the data
  // as given. The hash uses no key.
  if (signature.prehashed) {
    crypto_generichash(hash.data(), hash.size(), message, message_size, nullptr, 0);
    message = hash.data();
    message_size = hash.size();
  }
  if (crypto_sign_verify_detached(signature.signature.data(), message, message_size, key.public_key.data()) != 0)
    return std::string("the signature does not match the file");

  // Rebuilds the bytes the global signature covers: the 64 signature bytes, then the comment
  // without its "trusted comment: " prefix. A 10-character comment makes 74 bytes.
  std::vector<unsigned char> global(signature.signature.begin(), signature.signature.end());
  global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global.data(), global.size(),
                                  key.public_key.data()) != 0)
    return std::string("the trusted comment of the signature does not verify (it was altered)");
  return std::nullopt;
}

std::optional<std::string> verify_file(const MinisignKey& key, const MinisignSignature& signature,
                                       const std::string& path) {
  GErrorPtr error;
  GMappedFilePtr file(g_mapped_file_new(path.c_str(), FALSE, error.out()));
  if (!file) return "cannot read " + path + ": " + error.message();
  const char* contents = g_mapped_file_get_contents(file.get());
  const size_t length = g_mapped_file_get_length(file.get());
  // An empty file has null contents, which become an empty view so that it is verified like other
  // data. `file` keeps the mapping alive until verify() returns.
  return verify(key, signature, std::string_view(contents ? contents : "", contents ? length : 0));
}

}  // namespace shell::updater
