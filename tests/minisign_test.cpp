// minisign verification against keys and signatures made by the real
// minisign tool.
#include "shell/extensions/updater/minisign.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "shell/gobject_ptr.h"

namespace {

using shell::updater::MinisignKey;
using shell::updater::MinisignSignature;

// A file that cannot be opened gives an empty string rather than an error, so the failure surfaces
// later, in the parser. Binary mode keeps line ends and control bytes as they are.
std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream is closed at the end of the statement, so the bytes are written out before
// another process reads the file.
void write_text(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Runs minisign; fails the test when it does not succeed.
void minisign(const std::vector<std::string>& args) {
  // The array borrows its pointers from args, which outlives the call, and must end in a null
  // pointer because the spawn function looks for one.
  std::vector<const char*> argv{"minisign"};
  for (const auto& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  gchar* out = nullptr;
  gchar* err = nullptr;
  gint status = 0;
  shell::GErrorPtr error;
  // Standard input is not inherited, so the tool reads from /dev/null and cannot hang waiting for
  // someone to type.
  const bool ran = g_spawn_sync(nullptr, const_cast<gchar**>(argv.data()), nullptr, G_SPAWN_SEARCH_PATH, nullptr,
                                nullptr, &out, &err, &status, error.out());
  // Takes ownership of both buffers before the assertions, which may return early. The raw err
  // pointer stays valid for the message below.
  shell::GCharPtr out_owned(out), err_owned(err);
  ASSERT_TRUE(ran) << "cannot run minisign: " << error.message();
  // Starting the program and its exit status are separate checks: a tool that ran but reported
  // failure gets past the first one only. A fatal assertion here leaves just this function, so the
  // caller carries on.
  ASSERT_TRUE(g_spawn_check_wait_status(status, nullptr)) << "minisign failed: " << (err ? err : "");
}

// A key pair and a signed file in a temporary folder.
class Signed : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = shell::take_string(g_dir_make_tmp("halvoren-minisign-XXXXXX", nullptr));
    // Stops before any key is made, since with an empty dir_ the paths would point into the root
    // directory.
    ASSERT_FALSE(dir_.empty());
    make_keys("a");
    write_text(file(), content_);
  }
  void TearDown() override {
    // The overload with an error code does not throw, so a cleanup problem does not fail a test
    // that has passed.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  std::string file() const { return path("artefact.bin"); }

  void make_keys(const std::string& name) {
    // -W creates the secret key without a password, so signing later asks for none, and -f
    // overwrites an existing pair.
    minisign({"-G", "-W", "-f", "-p", path(name + ".pub"), "-s", path(name + ".key")});
  }

  // Returns a value, so it cannot use a fatal assertion. When parsing fails, the test is marked as
  // failed and goes on with a default key.
  MinisignKey key(const std::string& name) const {
    std::string error;
    auto parsed = shell::updater::parse_public_key(read_text(path(name + ".pub")), error);
    EXPECT_TRUE(parsed) << error;
    return parsed.value_or(MinisignKey{});
  }

  // The .minisig text made with key `name`; legacy = the "Ed" (not prehashed) form.
  std::string sign(const std::string& name, bool legacy = false, const std::string& trusted = "timestamp:1 file:a") {
    // Each call writes to the same sig file. Earlier signatures stay usable because their text has
    // been returned to the caller.
    std::vector<std::string> args{"-S", "-s", path(name + ".key"), "-m", file(), "-x", path("sig"), "-t", trusted};
    if (legacy) args.push_back("-l");
    minisign(args);
    return read_text(path("sig"));
  }

  MinisignSignature parsed(const std::string& text) const {
    std::string error;
    auto signature = shell::updater::parse_signature(text, error);
    EXPECT_TRUE(signature) << error;
    return signature.value_or(MinisignSignature{});
  }

  std::string dir_;
  // SetUp writes exactly these bytes to disk, so checks in memory and on the file must agree. The
  // control bytes at the end make it more than plain text.
  std::string content_ = "!<arch>\ndebian-binary   a package body with some bytes \x01\x02\x03";
};

// The parameter is the legacy flag: true signs with -l, false with the prehashed form.
class SignedForm : public Signed, public ::testing::WithParamInterface<bool> {};

TEST_P(SignedForm, GoodFileIsAcceptedInMemoryAndOnDisk) {
  const bool legacy = GetParam();
  const auto signature = parsed(sign("a", legacy));
  EXPECT_EQ(signature.prehashed, !legacy);
  EXPECT_EQ(signature.trusted_comment, "timestamp:1 file:a");
  EXPECT_EQ(shell::updater::verify(key("a"), signature, content_), std::nullopt);
  EXPECT_EQ(shell::updater::verify_file(key("a"), signature, file()), std::nullopt);
}

TEST_P(SignedForm, OneFlippedByteAnywhereIsRefused) {
  const auto signature = parsed(sign("a", GetParam()));
  // First, middle and last byte. XOR with 1 flips a single bit, so the changed byte is certain to
  // differ from the old one.
  for (size_t at : {size_t{0}, content_.size() / 2, content_.size() - 1}) {
    std::string changed = content_;
    changed[at] = static_cast<char>(changed[at] ^ 0x01);
    const auto error = shell::updater::verify(key("a"), signature, changed);
    ASSERT_TRUE(error) << "byte " << at;
    EXPECT_EQ(*error, "the signature does not match the file");
  }
  // Appended and removed bytes must be refused as well, not only changed ones.
  EXPECT_TRUE(shell::updater::verify(key("a"), signature, content_ + "x"));
  EXPECT_TRUE(shell::updater::verify(key("a"), signature, content_.substr(1)));
}

TEST_P(SignedForm, SignatureOfAnotherKeyIsRefusedEvenWithTheTrustedKeyId) {
  make_keys("b");
  auto signature = parsed(sign("b", GetParam()));
  // With differing key ids the error names the trusted key's id, which tells this case apart from
  // a damaged file.
  const auto refused = shell::updater::verify(key("a"), signature, content_);
  ASSERT_TRUE(refused);
  EXPECT_NE(refused->find("another key"), std::string::npos) << *refused;
  EXPECT_NE(refused->find(shell::updater::key_id_text(key("a").key_id)), std::string::npos) << *refused;

  // A forger who copies the trusted key id into the signature still fails.
  signature.key_id = key("a").key_id;
  // With equal ids the check reaches the signature itself, hence the different message.
  EXPECT_EQ(shell::updater::verify(key("a"), signature, content_), "the signature does not match the file");
}

INSTANTIATE_TEST_SUITE_P(Forms, SignedForm, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "legacy" : "prehashed"; });

TEST_F(Signed, TamperedTrustedCommentIsRefused) {
  std::string text = sign("a", false, "timestamp:1 version:1.0.61");
  const std::string from = "version:1.0.61", to = "version:9.9.99";
  // Only the comment changes and the file's own signature still matches, so the refusal must come
  // from the second signature, which covers the trusted comment. Parsing takes the altered text as
  // it is; verify() is what rejects it.
  text.replace(text.find(from), from.size(), to);
  const auto signature = parsed(text);
  EXPECT_EQ(signature.trusted_comment, "timestamp:1 version:9.9.99");
  const auto error = shell::updater::verify(key("a"), signature, content_);
  ASSERT_TRUE(error);
  EXPECT_NE(error->find("trusted comment"), std::string::npos) << *error;
}

TEST_F(Signed, CrLfLineEndsAndTheUntrustedCommentDoNotMatter) {
  std::string text = sign("a");
  // The required prefix is kept and only the text after it changes, since a line without the
  // prefix is refused by the parser.
  text.replace(text.find("untrusted comment: "), std::string("untrusted comment: ").size(),
               "untrusted comment: anything at all ");
  std::string crlf;
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(shell::updater::verify(key("a"), parsed(crlf), content_), std::nullopt);
}

TEST_F(Signed, MissingFileIsAnErrorNotAnAcceptance) {
  const auto signature = parsed(sign("a"));
  // The signature is genuine, so the absent file is the only possible cause of the error.
  const auto error = shell::updater::verify_file(key("a"), signature, path("absent"));
  ASSERT_TRUE(error);
  EXPECT_NE(error->find("cannot read"), std::string::npos) << *error;
}

// The configured form: Base64 of the whole public-key file.
TEST(MinisignKeyText, ConfiguredBase64FormOfTheTestKey) {
  // The encoded text covers the comment line as well as the key line, so the decoded result goes
  // through the same two-line format as a .pub file.
  const std::string pub = read_text(std::string(HALVOREN_SOURCE_DIR) + "/standin/keys/halvoren-test-updater.pub");
  shell::GCharPtr encoded(g_base64_encode(reinterpret_cast<const guchar*>(pub.data()), pub.size()));
  std::string error;
  const auto key = shell::updater::parse_public_key_base64(encoded.get(), error);
  ASSERT_TRUE(key) << error;
  EXPECT_EQ(shell::updater::key_id_text(key->key_id), "1D5488BF9371057E");
  EXPECT_FALSE(shell::updater::parse_public_key_base64(pub, error));  // the plain text is not Base64
}

// A malformed text and a short name that also serves as the test name, so it may contain only
// letters, digits and underscores.
struct Garbage {
  const char* name;
  std::string text;
};
void PrintTo(const Garbage& g, std::ostream* os) { *os << g.name; }

// 56 Base64 characters give 42 bytes: 2 for the algorithm, 8 for the key id and 32 for the key.
const std::string kKeyLine = "RWR+BXGTv4hUHWvLNopiBe5XoEEiEMXy7Bjqn8f/JnOc/PDPpjPVicm9";
// "Ed" + 8 + 64 bytes and a 64-byte global signature, all zero otherwise.
const std::string kSigLine = "RUQ" + std::string(96, 'A') + "=";
// 88 characters with two padding signs decode to 66 - 2 = 64 bytes, the length of one signature.
const std::string kGlobalLine = std::string(84, 'A') + "AA==";

class GarbageKey : public ::testing::TestWithParam<Garbage> {};
TEST_P(GarbageKey, IsRefused) {
  std::string error;
  EXPECT_FALSE(shell::updater::parse_public_key(GetParam().text, error));
  // A refusal must also give a reason, because callers show this text.
  EXPECT_FALSE(error.empty());
}
// Most entries spoil one thing in an otherwise valid file. Cutting the key line to 52 characters
// leaves correct Base64 of 39 bytes, 3 too few, and appending AAAA makes 45, so both test the
// length and not the decoding.
INSTANTIATE_TEST_SUITE_P(
    Texts, GarbageKey,
    ::testing::Values(Garbage{"empty", ""}, Garbage{"key_line_only", kKeyLine + "\n"},
                      Garbage{"no_comment_prefix", "comment: x\n" + kKeyLine + "\n"},
                      Garbage{"not_base64", "untrusted comment: x\n" + std::string(56, '!') + "\n"},
                      Garbage{"too_short", "untrusted comment: x\n" + kKeyLine.substr(0, 52) + "\n"},
                      Garbage{"trailing_junk", "untrusted comment: x\n" + kKeyLine + "AAAA\n"},
                      Garbage{"wrong_algorithm",
                              "untrusted comment: x\nRXh+BXGTv4hUHWvLNopiBe5XoEEiEMXy7Bjqn8f/"
                              "JnOc/PDPpjPVicm9\n"},
                      Garbage{"extra_line", "untrusted comment: x\n" + kKeyLine + "\nmore\n"}),
    [](const auto& info) { return std::string(info.param.name); });

class GarbageSignature : public ::testing::TestWithParam<Garbage> {};
TEST_P(GarbageSignature, IsRefused) {
  std::string error;
  EXPECT_FALSE(shell::updater::parse_signature(GetParam().text, error));
  EXPECT_FALSE(error.empty());
}
// The shortened lines are still correct Base64: 40 characters give 30 bytes, and the global line
// without its first 4 gives 61 instead of 64. The web page stands for a download that returned an
// error page in place of the signature.
INSTANTIATE_TEST_SUITE_P(
    Texts, GarbageSignature,
    ::testing::Values(Garbage{"empty", ""}, Garbage{"html_page", "<html><body>Not found</body></html>\n"},
                      Garbage{"three_lines", "untrusted comment: x\n" + kSigLine + "\ntrusted comment: t\n"},
                      Garbage{"no_trusted_prefix",
                              "untrusted comment: x\n" + kSigLine + "\ncomment: t\n" + kGlobalLine + "\n"},
                      Garbage{"short_signature", "untrusted comment: x\n" + kSigLine.substr(0, 40) +
                                                     "\ntrusted comment: t\n" + kGlobalLine + "\n"},
                      Garbage{"short_global", "untrusted comment: x\n" + kSigLine + "\ntrusted comment: t\n" +
                                                  kGlobalLine.substr(4) + "\n"},
                      Garbage{"unknown_algorithm", "untrusted comment: x\nRXg" + kSigLine.substr(3) +
                                                       "\ntrusted comment: t\n" + kGlobalLine + "\n"},
                      Garbage{"a_public_key", "untrusted comment: x\n" + kKeyLine + "\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GarbageSignatureLines, WellFormedZerosParseButNeverVerify) {
  const std::string text = "untrusted comment: x\n" + kSigLine + "\ntrusted comment: t\n" + kGlobalLine + "\n";
  std::string error;
  // Also shows that the building blocks of the list above are well formed, so those entries are
  // refused for their own defect and not for a shared one.
  auto signature = shell::updater::parse_signature(text, error);
  ASSERT_TRUE(signature) << error;
  auto key = shell::updater::parse_public_key("untrusted comment: x\n" + kKeyLine + "\n", error);
  ASSERT_TRUE(key) << error;
  // Copies the key id so that verification gets past the id comparison and has to judge the
  // signature.
  signature->key_id = key->key_id;
  EXPECT_TRUE(shell::updater::verify(*key, *signature, "anything"));
  EXPECT_TRUE(shell::updater::verify(*key, *signature, ""));
}

}  // namespace
