// SHA-384 digests, as the migration bookkeeping stores them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace shell::sql {

// The 48-byte SHA-384 digest of `text`, byte for byte.
std::vector<unsigned char> sha384(std::string_view text);

// Lower-case hexadecimal form of `bytes`.
std::string to_hex(const std::vector<unsigned char>& bytes);

}  // namespace shell::sql
