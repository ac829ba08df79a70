#include "shell/assets.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

const shell::AssetTable& fixture_assets();

namespace {

struct ServeCase {
  const char* request;
  const char* served;  // nullptr: nothing
  bool fallback_noted;
};

void PrintTo(const ServeCase& c, std::ostream* os) { *os << '"' << c.request << '"'; }

class ServeAsset : public ::testing::TestWithParam<ServeCase> {};

TEST_P(ServeAsset, MapsRequestOntoEntry) {
  const auto& c = GetParam();
  std::vector<std::string> notes;
  auto served = shell::serve_asset(fixture_assets(), c.request, [&](const std::string& n) { notes.push_back(n); });
  if (!c.served) {
    EXPECT_FALSE(served);
    return;
  }
  ASSERT_TRUE(served) << c.request;
  EXPECT_EQ(served->path, c.served);
  EXPECT_EQ(!notes.empty(), c.fallback_noted);
}

INSTANTIATE_TEST_SUITE_P(Fallbacks, ServeAsset,
                         ::testing::Values(ServeCase{"/", "/index.html", false}, ServeCase{"", "/index.html", false},
                                           ServeCase{"/index.html", "/index.html", false},
                                           ServeCase{"/assets/index-fixture.js", "/assets/index-fixture.js", false},
                                           ServeCase{"/docs", "/docs.html", true},
                                           ServeCase{"/guide", "/guide/index.html", true},
                                           // An application route names no file: the entry page answers.
                                           ServeCase{"/settings", "/index.html", true},
                                           // Lookup is case-sensitive, so this ends in the entry page too.
                                           ServeCase{"/ASSETS/index-fixture.js", "/index.html", true},
                                           ServeCase{"/Index.html", "/index.html", true},
                                           ServeCase{"//index.html", "/index.html", false}));

TEST(AssetTable, ExactLookupOnly) {
  const auto& table = fixture_assets();
  EXPECT_NE(table.find("/index.html"), nullptr);
  EXPECT_EQ(table.find("index.html"), nullptr);
  EXPECT_EQ(table.find("/index.htm"), nullptr);
  EXPECT_EQ(table.find("/index.html "), nullptr);
  EXPECT_EQ(table.find(""), nullptr);
}

TEST(AssetTable, EntriesAreSortedAndDecodeToTheirFiles) {
  const auto& table = fixture_assets();
  ASSERT_GT(table.count, 5u);
  for (size_t i = 1; i < table.count; ++i) EXPECT_LT(table.entries[i - 1].path, table.entries[i].path);
  auto css = shell::decompress(*table.find("/assets/index-fixture.css"));
  ASSERT_TRUE(css);
  EXPECT_EQ(*css, "body{margin:0}\n");
}

TEST(AssetTable, CorruptStreamIsRefused) {
  const unsigned char garbage[] = {0xff, 0x00, 0x13, 0x37};
  shell::AssetEntry entry{"/x", garbage, sizeof garbage};
  EXPECT_FALSE(shell::decompress(entry));
  shell::AssetEntry truncated = *fixture_assets().find("/index.html");
  truncated.size /= 2;
  EXPECT_FALSE(shell::decompress(truncated));
}

struct TypeCase {
  const char* path;
  const char* type;
};

void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.path; }

class ContentType : public ::testing::TestWithParam<TypeCase> {};

TEST_P(ContentType, ByExtension) { EXPECT_EQ(shell::content_type_for(GetParam().path), GetParam().type); }

INSTANTIATE_TEST_SUITE_P(Kinds, ContentType,
                         ::testing::Values(TypeCase{"/index.html", "text/html"},
                                           // The engine refuses module scripts served with any other type.
                                           TypeCase{"/assets/index-AbC_12-x.js", "text/javascript"},
                                           TypeCase{"/assets/a.css", "text/css"},
                                           TypeCase{"/reactions/reaction_1f44d.json", "application/json"},
                                           TypeCase{"/reactions/reaction_1f44d.png", "image/png"},
                                           TypeCase{"/favicon.svg", "image/svg+xml"},
                                           TypeCase{"/sounds/message_sent.wav", "audio/wav"},
                                           TypeCase{"/assets/Pretendard-Regular-x.otf", "font/otf"},
                                           TypeCase{"/assets/A.JS", "text/javascript"},
                                           TypeCase{"/no-extension", "application/octet-stream"},
                                           TypeCase{"/dir.d/file", "application/octet-stream"}));

}  // namespace
