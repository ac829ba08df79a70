// The three texts of the page the loopback sign-in listener shows in the
// browser once the redirect has arrived.
#pragma once

#include <string>

namespace halvoren {

struct OAuthDonePage {
  std::string title;
  std::string body;
  std::string close_hint;
};

}  // namespace halvoren
