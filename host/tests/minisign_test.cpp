/*
 * Checks the decoding of minisign keys and signatures and the verification of packages against
 * them. The suite makes two key pairs once in a shared temporary directory; tests write a package,
 * sign it, and pass the decoded key and signature to the verifier. Refusal tests then change one
 * part, such as the package, the key, the trusted comment or the encoding, and mostly check the
 * message, so that the failure is known to come from the intended check.
 */
#include "verbolt/minisign.hpp"

#include <gtest/gtest.h>

#include "update_fixtures.hpp"

namespace verbolt {
namespace {

using testing::base64;

// The span borrows the string's memory, so the string must outlive it.
std::span<const unsigned char> bytes_of(const std::string& text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// Two key pairs and a package, made by Debian's minisign for this suite.
class MinisignTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, so the keys are shared and tests must not change
  // them. The directory comes first because both key folders lie in it.
  static void SetUpTestSuite() {
    directory_ = new testing::TempDirectory();
    const auto keys_dir = directory_->path() / "keys";
    const auto other_dir = directory_->path() / "other";
    std::filesystem::create_directories(keys_dir);
    std::filesystem::create_directories(other_dir);
    keys_ = new testing::MinisignKeys(testing::make_minisign_keys(keys_dir));
    other_keys_ = new testing::MinisignKeys(testing::make_minisign_keys(other_dir));
  }
  static void TearDownTestSuite() {
    delete keys_;
    delete other_keys_;
    delete directory_;
  }

  std::filesystem::path package(const std::string& contents) {
    // gtest builds a new fixture for each test, so count_ restarts at 0 while the directory is
    // shared: the number keeps packages apart within one test, and a later test writes
    // package-1.tar.gz again.
    auto file = directory_->path() / ("package-" + std::to_string(++count_) + ".tar.gz");
    testing::write_file(file, contents);
    return file;
  }

  static MinisignPublicKey key(const testing::MinisignKeys& keys) {
    auto decoded = decode_minisign_public_key(keys.public_key_setting());
    EXPECT_TRUE(decoded.has_value()) << decoded.error();
    // EXPECT_TRUE does not stop the test, so value_or supplies an empty key instead of reading the
    // value of a failed result.
    return decoded.value_or(MinisignPublicKey{});
  }

  // Takes the signature file's plain text and wraps it in base64 first, the form
  // decode_minisign_signature expects.
  static MinisignSignature signature(const std::string& text) {
    auto decoded = decode_minisign_signature(base64(text));
    EXPECT_TRUE(decoded.has_value()) << decoded.error();
    return decoded.value_or(MinisignSignature{});
  }

  static inline testing::TempDirectory* directory_ = nullptr;
  static inline testing::MinisignKeys* keys_ = nullptr;
  static inline testing::MinisignKeys* other_keys_ = nullptr;
  int count_ = 0;
};

TEST_F(MinisignTest, AcceptsBothFormsOverTheWholePackage) {
  const std::string contents = "the new program\n" + std::string(300000, 'x');
  for (const bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "plain Ed25519 (-l)" : "prehashed (default, checked with -H)");
    const auto file = package(contents);
    const auto sig = signature(testing::minisign_sign(*keys_, file, legacy, "verbolt 1.0.7"));
    EXPECT_EQ(sig.prehashed, !legacy);
    EXPECT_EQ(sig.trusted_comment, "verbolt 1.0.7");
    // The same signature has to hold both for the file on disk and for the bytes in memory.
    EXPECT_TRUE(verify_minisign_file(file, key(*keys_), sig).has_value());
    EXPECT_TRUE(verify_minisign(bytes_of(contents), key(*keys_), sig).has_value());
  }
}

TEST_F(MinisignTest, RefusesATamperedPackage) {
  for (const bool legacy : {false, true}) {
    const auto file = package("the new program");
    const auto sig = signature(testing::minisign_sign(*keys_, file, legacy));
    // Overwrites the package after it was signed; the signature itself stays valid in form, so
    // only the comparison with the contents can fail.
    testing::write_file(file, "the new program!");
    const auto verified = verify_minisign_file(file, key(*keys_), sig);
    ASSERT_FALSE(verified.has_value());
    EXPECT_EQ(verified.error().message,
              "signature verification failed: the update package does not match its signature");
  }
}

TEST_F(MinisignTest, RefusesASignatureByAnotherKey) {
  const auto file = package("the new program");
  const auto sig = signature(testing::minisign_sign(*other_keys_, file));
  const auto verified = verify_minisign_file(file, key(*keys_), sig);
  ASSERT_FALSE(verified.has_value());
  EXPECT_TRUE(
      verified.error().message.starts_with("the update package was signed with another key"))
      << verified.error().message;

  // The same signature with the key id forged to match still fails on the key itself.
  auto forged = sig;
  forged.key_id = key(*keys_).key_id;
  EXPECT_FALSE(verify_minisign_file(file, key(*keys_), forged).has_value());
}

TEST_F(MinisignTest, RefusesAChangedTrustedComment) {
  const auto file = package("the new program");
  std::string text = testing::minisign_sign(*keys_, file, false, "verbolt 1.0.7");
  // Both texts are 13 characters long, so the file keeps its layout. The package's own signature
  // still matches, which leaves the global signature, the one covering the trusted comment, to
  // reveal the change.
  text.replace(text.find("verbolt 1.0.7"), 13, "verbolt 9.9.9");
  const auto verified = verify_minisign_file(file, key(*keys_), signature(text));
  ASSERT_FALSE(verified.has_value());
  EXPECT_EQ(verified.error().message,
            "signature verification failed: the trusted comment does not match its signature");
}

TEST_F(MinisignTest, ReadsThePublicKeyFileWithOrWithoutItsComment) {
  const auto with_comment = parse_minisign_public_key(keys_->public_key_text);
  ASSERT_TRUE(with_comment.has_value()) << with_comment.error();
  // Drops the comment line. Without a newline, find returns npos, npos + 1 wraps to 0, and the
  // whole text is kept.
  const std::string key_line = keys_->public_key_text.substr(keys_->public_key_text.find('\n') + 1);
  const auto bare = parse_minisign_public_key(key_line);
  ASSERT_TRUE(bare.has_value()) << bare.error();
  EXPECT_EQ(bare->key, with_comment->key);
  EXPECT_EQ(bare->key_id, with_comment->key_id);
}

TEST_F(MinisignTest, RefusesMalformedKeys) {
  const auto decoded = decode_minisign_public_key("");
  ASSERT_FALSE(decoded.has_value());
  EXPECT_EQ(decoded.error(),
            "no update-signing public key is set in this build, so no update can be verified");

  const std::string key_line = keys_->public_key_text.substr(keys_->public_key_text.find('\n') + 1);
  // A minisign public key decodes to 42 bytes: 2 for the algorithm, 8 for the key id, 32 for the
  // key. "Ed" with 39 bytes is one short, while "ED" with 40 has the right length but the wrong
  // algorithm letters. The last entry holds a real key followed by extra text.
  const std::vector<std::string> bad_settings{
      "not base64!",
      base64("untrusted comment: x\n"),
      base64("untrusted comment: x\nnot base64 at all\n"),
      base64("untrusted comment: x\n" + base64("Ed" + std::string(39, 'k')) + "\n"),
      base64("untrusted comment: x\n" + base64("ED" + std::string(40, 'k')) + "\n"),
      base64("untrusted comment: x\n" + key_line + "untrusted comment: y\n"),
  };
  for (const auto& setting : bad_settings) {
    const auto key = decode_minisign_public_key(setting);
    ASSERT_FALSE(key.has_value()) << setting;
    EXPECT_TRUE(key.error().starts_with("invalid update-signing public key: ")) << key.error();
  }
}

TEST_F(MinisignTest, RefusesMalformedSignatures) {
  const auto file = package("the new program");
  const std::string good = testing::minisign_sign(*keys_, file);
  std::vector<std::string> lines;
  // The body advances start. A final newline sets start to the size and ends the loop, so it
  // yields no empty fifth line.
  for (std::size_t start = 0; start < good.size();) {
    const auto end = good.find('\n', start);
    lines.push_back(good.substr(start, end - start));
    start = end == std::string::npos ? good.size() : end + 1;
  }
  ASSERT_EQ(lines.size(), 4u);
  const auto join = [](const std::vector<std::string>& parts) {
    std::string text;
    for (const auto& part : parts) text += part + "\n";
    return text;
  };

  // Each text spoils one line. The signature line decodes to 74 bytes, 2 + 8 + 64: "EX" with 72
  // has the right length but an unknown algorithm, and "ED" with 71 is one byte short. The global
  // signature needs 64 bytes and gets 63.
  std::vector<std::string> bad_texts;
  bad_texts.push_back(join({lines[0], lines[1], lines[2]}));             // no global signature
  bad_texts.push_back(join({lines[0], "!!!", lines[2], lines[3]}));      // not base64
  bad_texts.push_back(join({lines[0], lines[1], "comment", lines[3]}));  // no trusted comment
  bad_texts.push_back(join({lines[0], base64("EX" + std::string(72, 's')), lines[2], lines[3]}));
  bad_texts.push_back(join({lines[0], base64("ED" + std::string(71, 's')), lines[2], lines[3]}));
  bad_texts.push_back(join({lines[0], lines[1], lines[2], base64(std::string(63, 'g'))}));
  for (const auto& text : bad_texts) {
    // The outer base64 is well formed here, so the refusal comes from the text inside it.
    const auto decoded = decode_minisign_signature(base64(text));
    ASSERT_FALSE(decoded.has_value()) << text;
    EXPECT_TRUE(decoded.error().starts_with("invalid update signature: ")) << decoded.error();
  }
  const auto not_base64 = decode_minisign_signature("%%%");
  ASSERT_FALSE(not_base64.has_value());
  EXPECT_EQ(not_base64.error(), "invalid update signature: invalid base64");
  // Line ends written as "\r\n" are read the same.
  std::string crlf = good;
  // Inserting at position at moves the newline to at + 1, so the search resumes at at + 2; from at
  // + 1 it would find the same newline forever.
  for (std::size_t at = crlf.find('\n'); at != std::string::npos; at = crlf.find('\n', at + 2)) {
    crlf.insert(at, "\r");
  }
  EXPECT_TRUE(verify_minisign_file(file, key(*keys_), signature(crlf)).has_value());
}

}  // namespace
}  // namespace verbolt
