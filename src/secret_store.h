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
#pragma once

#include <memory>
#include <string>

#include "shell/command.h"

namespace halvoren {

class SecretStore {
 public:
  // `service` is the application identifier.
  explicit SecretStore(std::string service);

  void get(const std::string& key, shell::Reply reply) const;
  void set(const std::string& key, const std::string& value, shell::Reply reply) const;
  void remove(const std::string& key, shell::Reply reply) const;

  struct Schema;

 private:
  // Shared with every call in flight: libsecret reads the schema until the
  // call completes, which may be after this store is gone.
  std::shared_ptr<const Schema> schema_;
};

}  // namespace halvoren
