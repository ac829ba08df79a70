// Test helper: whether ICE can work here. libnice leaves loopback out, so
// two connections in one process meet on an address of another interface.
#pragma once

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

namespace halvoren::testing {

inline bool has_non_loopback_address() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool found = false;
  for (ifaddrs* it = list; it; it = it->ifa_next)
    if (it->ifa_addr && (it->ifa_flags & IFF_UP) && !(it->ifa_flags & IFF_LOOPBACK) &&
        (it->ifa_addr->sa_family == AF_INET || it->ifa_addr->sa_family == AF_INET6))
      found = true;
  freeifaddrs(list);
  return found;
}

}  // namespace halvoren::testing
