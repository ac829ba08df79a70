/*
 * Hashes text with GLib's SHA-384 and spells bytes out as hexadecimal.
 */
#include "shell/extensions/sql/checksum.h"

#include <glib.h>

#include <memory>

#include "shell/gobject_ptr.h"

namespace shell::sql {

std::vector<unsigned char> sha384(std::string_view text) {
  const GBoxedPtr<GChecksum, g_checksum_free> checksum(g_checksum_new(G_CHECKSUM_SHA384));
  g_checksum_update(checksum.get(), reinterpret_cast<const guchar*>(text.data()), static_cast<gssize>(text.size()));
  std::vector<unsigned char> digest(static_cast<size_t>(g_checksum_type_get_length(G_CHECKSUM_SHA384)));
  // In: the room in `digest`; out: the bytes written, to which the vector is then cut.
  gsize length = digest.size();
  g_checksum_get_digest(checksum.get(), digest.data(), &length);
  digest.resize(length);
  return digest;
}

std::string to_hex(const std::vector<unsigned char>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char byte : bytes) {
    // High half first, so 0xa3 gives "a3" and 0x05 keeps its leading zero.
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0f];
  }
  return out;
}

}  // namespace shell::sql
