// Verification of minisign signatures (Ed25519, libsodium).
//
// A public-key file is two lines: "untrusted comment: ..." and the Base64 of
// "Ed" + key id (8 bytes) + public key (32 bytes).
//
// A signature file (.minisig) is four lines:
//   untrusted comment: ...
//   Base64 of "Ed" or "ED" + key id (8) + signature (64)
//   trusted comment: ...
//   Base64 of the global signature (64)
// "Ed" signs the file itself, "ED" signs its BLAKE2b-512 hash. The global
// signature covers the signature bytes followed by the trusted comment's
// text, so the trusted comment cannot be changed either.
//
// Every function answers an error text instead of throwing; a signature is
// accepted only when every check passed.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace shell::updater {

struct MinisignKey {
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, 32> public_key{};
};

struct MinisignSignature {
  bool prehashed = false;  // "ED": the signature is over the BLAKE2b-512 hash
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, 64> signature{};
  std::string trusted_comment;  // the text after "trusted comment: "
  std::array<unsigned char, 64> global_signature{};
};

// The text of a public-key file.
std::optional<MinisignKey> parse_public_key(std::string_view text, std::string& error);
// The Base64 of that text, the form the configuration holds.
std::optional<MinisignKey> parse_public_key_base64(std::string_view base64, std::string& error);
// The text of a .minisig file.
std::optional<MinisignSignature> parse_signature(std::string_view text, std::string& error);

// The key id as minisign prints it (16 upper-case hex digits).
std::string key_id_text(const std::array<unsigned char, 8>& key_id);

// Checks `signature` over `data`. Nothing when it verifies, else why not.
std::optional<std::string> verify(const MinisignKey& key, const MinisignSignature& signature, std::string_view data);

// The same for a file's content; a prehashed signature reads the file in
// pieces, a legacy one maps it whole. Slow for large files: call it off the
// main loop.
std::optional<std::string> verify_file(const MinisignKey& key, const MinisignSignature& signature,
                                       const std::string& path);

}  // namespace shell::updater
