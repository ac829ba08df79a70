// Which pages may capture the microphone and the camera: the program's own
// pages only, however a look-alike address is spelled.
#include "shell/media_permission.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// One address and the verdict expected for it; each entry in the list below becomes a test of its
// own.
struct OriginCase {
  const char* uri;
  bool allowed;
};

// GoogleTest finds this by argument-dependent lookup and prints the address in quotes, so even the
// empty address shows up as "" in a failure.
void PrintTo(const OriginCase& c, std::ostream* os) { *os << '"' << c.uri << '"'; }

class CaptureOrigin : public testing::TestWithParam<OriginCase> {};

TEST_P(CaptureOrigin, OnlyTheProgramsOwnPagesCapture) {
  EXPECT_EQ(shell::may_capture_user_media(GetParam().uri), GetParam().allowed);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, CaptureOrigin,
    testing::Values(OriginCase{"shell://localhost/index.html", true}, OriginCase{"shell://localhost/", true},
                    OriginCase{"shell://localhost/index.html#fulltext", true},
                    OriginCase{"shell://localhost:8080/index.html", false},
                    OriginCase{"shell://localhost.example.com/", false}, OriginCase{"shell://other/index.html", false},
                    OriginCase{"http://localhost/", false}, OriginCase{"https://example.com/shell://localhost/", false},
                    OriginCase{"file:///usr/share/index.html", false}, OriginCase{"about:blank", false},
                    OriginCase{"", false}));

}  // namespace
