// The desktop secret store (Secret Service over D-Bus, through libsecret).
//
// One entry per key: attributes service = the application identifier and
// account = the key; the secret is UTF-8 text. Every call is asynchronous,
// so the main loop never waits on the bus; the answer goes through the
// Reply once the store has answered:
//   get    -> the text, or null when there is no entry
//   set    -> null (replaces any earlier value)
//   remove -> null, also when there was no entry
// Failures answer the store's own error message.
//
// A call the store has not answered within the time limit is cancelled and
// answers an error: the first write to a keyring without a default
// collection opens a password prompt, and a prompt nobody answers must not
// hold the caller for good. The limit leaves a person time to answer one.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "shell/command.h"

namespace halvoren {

class SecretStore {
 public:
  static constexpr std::chrono::milliseconds kDefaultTimeLimit{std::chrono::minutes(2)};
  // Bounds in bytes, refused before the store is asked. The program keeps
  // a few short names, session tokens and the ICE server list; a page that
  // sends far more would only fill the keyring, which every desktop program
  // of the user reads whole.
  static constexpr std::size_t kMaxKeyBytes = 1024;
  static constexpr std::size_t kMaxValueBytes = 256 * 1024;

  // `service` is the application identifier.
  explicit SecretStore(std::string service, std::chrono::milliseconds limit = kDefaultTimeLimit);

  void get(const std::string& key, shell::Reply reply) const;
  void set(const std::string& key, const std::string& value, shell::Reply reply) const;
  void remove(const std::string& key, shell::Reply reply) const;

  struct Schema;

 private:
  // Shared with every call in flight: libsecret reads the schema until the
  // call completes, which may be after this store is gone.
  std::shared_ptr<const Schema> schema_;
  std::chrono::milliseconds limit_;
};

}  // namespace halvoren
