#include "shell/extensions/sql/statement.h"

#include <string_view>

namespace shell::sql {
namespace {

bool is_filler(char c) { return c == ';' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view skip_filler(std::string_view text) {
  while (!text.empty() && is_filler(text.front())) text.remove_prefix(1);
  return text;
}

// Prepares the next non-empty statement of `rest` and advances `rest` past
// it. Leaves `statement` empty when only comments and separators remain.
Status prepare_next(sqlite3* db, std::string_view& rest, StatementPtr& statement) {
  statement.reset();
  rest = skip_filler(rest);
  while (!rest.empty()) {
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db, rest.data(), static_cast<int>(rest.size()), &raw, &tail);
    statement.reset(raw);
    if (rc != SQLITE_OK) return sqlite_failure(db, "could not prepare statement");
    if (!statement && tail == rest.data())
      return std::string("could not prepare statement: no progress in the query text");
    rest = skip_filler(rest.substr(static_cast<size_t>(tail - rest.data())));
    if (statement) return std::nullopt;
  }
  return std::nullopt;
}

// The start of `text` for an error message, cut at a character boundary so
// the message stays valid UTF-8.
std::string excerpt(std::string_view text, size_t limit) {
  if (text.size() <= limit) return std::string(text);
  while (limit > 0 && (static_cast<unsigned char>(text[limit]) & 0xC0) == 0x80) --limit;
  return std::string(text.substr(0, limit)) + "...";
}

}  // namespace

Result<StatementPtr> prepare_single(sqlite3* db, const std::string& query) {
  if (query.size() > static_cast<size_t>(sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, -1)))
    return Result<StatementPtr>::fail("query is too long");
  // SQLite stops reading at a NUL, so text after one would go unchecked.
  if (query.find('\0') != std::string::npos) return Result<StatementPtr>::fail("query contains a NUL character");
  std::string_view rest(query);
  StatementPtr statement;
  if (auto error = prepare_next(db, rest, statement)) return Result<StatementPtr>::fail(*error);
  if (!statement) return Result<StatementPtr>::fail("query holds no SQL statement");

  StatementPtr extra;
  const std::string_view extra_text = rest;
  if (auto error = prepare_next(db, rest, extra); error || extra)
    return Result<StatementPtr>::fail("only one SQL statement may be run per call; refused the text after it: " +
                                      excerpt(extra_text, 80));
  return Result<StatementPtr>::ok(std::move(statement));
}

std::string sqlite_failure(sqlite3* db, const std::string& what) {
  const std::string message = sqlite3_errmsg(db);
  std::string text = what + ": " + message;
  // A refused statement fails with SQLITE_AUTH, a refused function with a
  // plain error; both messages begin alike.
  if ((sqlite3_extended_errcode(db) & 0xff) == SQLITE_AUTH || message.rfind("not authorized", 0) == 0)
    text +=
        " (a statement may not attach or detach databases, VACUUM INTO a file, load extensions, set pragmas or "
        "create triggers)";
  return text;
}

}  // namespace shell::sql
