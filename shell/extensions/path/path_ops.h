// POSIX path text operations, as the page expects them (Node-like).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace shell::path_ops {

std::string normalize(const std::string& path);
std::string join(const std::vector<std::string>& parts);
// Resolves right to left until an absolute path is formed, starting at `cwd`.
std::string resolve(const std::vector<std::string>& parts, const std::string& cwd);
std::string dirname(const std::string& path);
std::string basename(const std::string& path, const std::optional<std::string>& ext = std::nullopt);
std::string extname(const std::string& path);
bool is_absolute(const std::string& path);

}  // namespace shell::path_ops
