// Temporary directories and small query helpers for the SQL store tests.
#pragma once

#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "shell/extensions/sql/connection.h"
#include "shell/gobject_ptr.h"

namespace sql_test {

using json = nlohmann::json;

// A fresh directory under the system temp dir, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    path_ = shell::take_string(g_dir_make_tmp("halvoren-sql-XXXXXX", nullptr));
    if (path_.empty()) throw std::runtime_error("could not create a temporary directory");
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Opens `path`; a failure ends the test (GoogleTest reports the exception).
inline shell::sql::Connection open_connection(const std::string& path) {
  auto opened = shell::sql::Connection::open(path);
  if (!opened) throw std::runtime_error(opened.error());
  return std::move(opened.value());
}

// Rows of a query that must succeed.
inline json rows(shell::sql::Connection& connection, const std::string& query, const json& values = json::array()) {
  auto result = connection.select(query, values);
  EXPECT_TRUE(result) << query << ": " << result.error();
  return result ? result.value() : json::array();
}

}  // namespace sql_test
