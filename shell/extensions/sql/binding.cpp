/*
 * Carries JSON values into a prepared SQLite statement and its result rows back out as JSON. Going
 * in, each parameter is first resolved to a place in the caller's list, then bound according to
 * the JSON type found there; the first problem stops the work and comes back as text. Going out, a
 * row is built column by column from the type SQLite reports for each cell, so a step must have
 * produced a row first.
 */
#include "shell/extensions/sql/binding.h"

#include <glib.h>

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "shell/gobject_ptr.h"

namespace shell::sql {
namespace {

// The value position (1-based) that parameter `index` takes, or 0 when the
// parameter is not positional.
int64_t value_position(sqlite3_stmt* statement, int index) {
  // SQLite numbers "$N" parameters by first appearance, not by N: in "$2, $1" index 1 is named
  // "$2" and must take the second value. A gap left by "?N" has no name either, so "?3" alone also
  // asks for values 1 and 2.
  const char* name = sqlite3_bind_parameter_name(statement, index);
  if (!name) return index;  // a bare "?"
  const std::string_view text(name);
  if (text.size() < 2 || (text.front() != '$' && text.front() != '?')) return 0;
  int64_t position = 0;
  const auto digits = text.substr(1);
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), position);
  // The whole rest of the name must be a number from 1 up: "$1a", "$0" and a number too big for
  // int64_t all count as not positional.
  if (error != std::errc() || end != digits.data() + digits.size() || position < 1) return 0;
  return position;
}

int bind_one(sqlite3_stmt* statement, int index, const json& value, std::string& error) {
  switch (value.type()) {
    case json::value_t::null:
      return sqlite3_bind_null(statement, index);
    case json::value_t::boolean:
      return sqlite3_bind_int64(statement, index, value.get<bool>() ? 1 : 0);
    case json::value_t::number_integer:
      return sqlite3_bind_int64(statement, index, value.get<int64_t>());
    case json::value_t::number_unsigned: {
      const auto number = value.get<uint64_t>();
      // SQLite integers are signed 64-bit: 9223372036854775808 would turn negative in the cast
      // below, so it is refused with its own message.
      if (number > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        error = "integer value " + std::to_string(number) + " is too large for SQLite";
        return SQLITE_RANGE;
      }
      return sqlite3_bind_int64(statement, index, static_cast<int64_t>(number));
    }
    case json::value_t::number_float:
      return sqlite3_bind_double(statement, index, value.get<double>());
    case json::value_t::string: {
      const auto& text = value.get_ref<const std::string&>();
      return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    default: {
      // This text dies on return, so SQLITE_TRANSIENT is needed to make SQLite take its own copy.
      // The replace handler keeps dump from throwing on invalid UTF-8.
      const std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
      return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
  }
}

// A JSON answer must be valid UTF-8: damaged bytes become U+FFFD. GLib's
// checks treat NUL as invalid, so the text is checked between NULs, which
// stay as they are.
std::string valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (;;) {
    const size_t nul = text.find('\0');
    // Without a further NUL, npos makes this piece the whole remainder, and the loop ends after
    // it.
    const std::string_view piece = text.substr(0, nul);
    if (g_utf8_validate(piece.data(), static_cast<gssize>(piece.size()), nullptr))
      out.append(piece);
    else
      out += take_string(g_utf8_make_valid(piece.data(), static_cast<gssize>(piece.size())));
    if (nul == std::string_view::npos) return out;
    out += '\0';
    text.remove_prefix(nul + 1);
  }
}

}  // namespace

Status bind_values(sqlite3_stmt* statement, const json& values) {
  if (!values.is_null() && !values.is_array()) return "bind values must be a list";
  const size_t given = values.is_array() ? values.size() : 0;
  const int count = sqlite3_bind_parameter_count(statement);
  int64_t highest = 0;
  for (int index = 1; index <= count; ++index) {
    const int64_t position = value_position(statement, index);
    if (position == 0) {
      const char* name = sqlite3_bind_parameter_name(statement, index);
      return std::string("named parameter ") + (name ? name : "?") + " is not supported; use $1, $2, ...";
    }
    // Must come before the lookup below, which does no bounds check on a const list. A null
    // `values` counts as zero given, so it passes only for a statement without parameters.
    if (static_cast<uint64_t>(position) > given)
      return "no value for parameter " + std::to_string(position) + " (" + std::to_string(given) + " given)";
    if (position > highest) highest = position;
    std::string error;
    const int rc = bind_one(statement, index, values[static_cast<size_t>(position - 1)], error);
    if (rc != SQLITE_OK) {
      // Only the oversized integer fills in its own text; other failures get SQLite's description
      // of the code.
      if (error.empty()) error = sqlite3_errstr(rc);
      return "could not bind parameter " + std::to_string(position) + ": " + error;
    }
  }
  // Two values for a statement that uses just "$1" end here: 2 is above the highest position, 1.
  if (given > static_cast<uint64_t>(highest))
    return std::to_string(given) + " values given but the statement uses " + std::to_string(highest);
  return std::nullopt;
}

json column_value(sqlite3_stmt* statement, int index) {
  switch (sqlite3_column_type(statement, index)) {
    case SQLITE_INTEGER:
      return sqlite3_column_int64(statement, index);
    case SQLITE_FLOAT:
      return sqlite3_column_double(statement, index);
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
      // The byte count is read after the text call, which may convert the value, and it keeps text
      // with embedded NULs whole.
      return valid_utf8(std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(statement, index))));
    }
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, index));
      const int size = sqlite3_column_bytes(statement, index);
      json out = json::array();
      // An empty blob may come back as a null pointer, but its size is 0, so the answer is an
      // empty list.
      for (int i = 0; i < size; ++i) out.push_back(bytes[i]);
      return out;
    }
    default:
      return nullptr;
  }
}

json row_object(sqlite3_stmt* statement) {
  json row = json::object();
  const int columns = sqlite3_column_count(statement);
  for (int index = 0; index < columns; ++index) {
    const char* name = sqlite3_column_name(statement, index);
    // Columns sharing a name share one key and the last wins: "SELECT a.id, b.id" keeps only b's
    // value unless the query renames one.
    row[name ? name : std::to_string(index)] = column_value(statement, index);
  }
  return row;
}

}  // namespace shell::sql
