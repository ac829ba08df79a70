/*
 * Each suite feeds textual path functions one input per table row and compares the whole returned
 * string, with one row type shared by the three tables. Functions taking several parts or a suffix
 * are checked in a single plain test at the end.
 */
#include "shell/extensions/path/path_ops.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

namespace p = shell::path_ops;

struct Case {
  std::string input;
  std::string expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// The quotes keep an empty input visible.
void PrintTo(const Case& c, std::ostream* os) { *os << '"' << c.input << '"'; }

class Normalize : public ::testing::TestWithParam<Case> {};
TEST_P(Normalize, Text) { EXPECT_EQ(p::normalize(GetParam().input), GetParam().expected); }
// Surplus ".." vanishes at the root but stays in a relative path: in "a/../.." the first cancels
// "a" and the second remains.
INSTANTIATE_TEST_SUITE_P(Paths, Normalize,
                         ::testing::Values(Case{"", "."}, Case{"/", "/"}, Case{"/a//b/./c/", "/a/b/c/"},
                                           Case{"/a/../../b", "/b"}, Case{"a/../..", ".."}, Case{"./a", "a"},
                                           Case{"a/b/..", "a"}));

class Dirname : public ::testing::TestWithParam<Case> {};
TEST_P(Dirname, Text) { EXPECT_EQ(p::dirname(GetParam().input), GetParam().expected); }
INSTANTIATE_TEST_SUITE_P(Paths, Dirname,
                         ::testing::Values(Case{"/a/b/c.txt", "/a/b"}, Case{"/a", "/"}, Case{"a", "."},
                                           Case{"/a/b/", "/a"}, Case{"/", "/"}, Case{"", "."}));

class Extname : public ::testing::TestWithParam<Case> {};
TEST_P(Extname, Text) { EXPECT_EQ(p::extname(GetParam().input), GetParam().expected); }
// The last dot of the last component counts, unless it leads the name.
INSTANTIATE_TEST_SUITE_P(Paths, Extname,
                         ::testing::Values(Case{"/a/b.tar.gz", ".gz"}, Case{"/a/.bashrc", ""}, Case{"/a.d/b", ""},
                                           Case{"photo.JPG", ".JPG"}, Case{"x.", "."}));

TEST(PathOps, BasenameAndJoinAndResolve) {
  EXPECT_EQ(p::basename("/a/b/c.txt"), "c.txt");
  EXPECT_EQ(p::basename("/a/b/c.txt", ".txt"), "c");
  EXPECT_EQ(p::basename("/a/b/"), "b");
  EXPECT_EQ(p::basename("/"), "");
  EXPECT_EQ(p::join({"/cache", "halvoren-open", "../x.png"}), "/cache/x.png");
  EXPECT_EQ(p::join({"", "a", "", "b"}), "a/b");
  EXPECT_EQ(p::join({}), ".");
  // "/b" discards "a" and the working directory before it.
  EXPECT_EQ(p::resolve({"a", "/b", "c"}, "/cwd"), "/b/c");
  EXPECT_EQ(p::resolve({"a", "b/"}, "/cwd"), "/cwd/a/b");
  EXPECT_EQ(p::resolve({}, "/cwd"), "/cwd");
  EXPECT_TRUE(p::is_absolute("/x"));
  EXPECT_FALSE(p::is_absolute("x/y"));
  EXPECT_FALSE(p::is_absolute(""));
}

}  // namespace
