// minisign public keys and signatures as the build setting and the update manifest carry them:
// the text forms and their base64 forms must read alike, and a signature made with a known key
// verifies over exactly the signed bytes.

#include <fuzzer/FuzzedDataProvider.h>
#include <sodium.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "verbolt/minisign.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

// libsodium's encoded length counts the terminating NUL, so the string is allocated one character
// longer than the text and cut back at that NUL: 3 bytes give a buffer of 5 and a text of 4
// characters.
std::string base64(std::string_view bytes) {
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  text.resize(std::strlen(text.c_str()));
  return text;
}

// The same text goes in twice, plain and base64-wrapped; both readers must accept or refuse it
// together and, on success, give the same key and id.
void check_key_forms(std::string_view text) {
  const auto parsed = verbolt::parse_minisign_public_key(text);
  if (text.empty()) return;  // the empty setting means "no key" and has its own error
  const auto decoded = verbolt::decode_minisign_public_key(base64(text));
  require(parsed.has_value() == decoded.has_value());
  if (parsed) require(parsed->key == decoded->key && parsed->key_id == decoded->key_id);
}

// Unlike the key check, empty text is not exempt here: both readers must give the same verdict on
// it too.
void check_signature_forms(std::string_view text) {
  const auto parsed = verbolt::parse_minisign_signature(text);
  const auto decoded = verbolt::decode_minisign_signature(base64(text));
  require(parsed.has_value() == decoded.has_value());
  if (parsed) {
    require(parsed->signature == decoded->signature && parsed->key_id == decoded->key_id &&
            parsed->trusted_comment == decoded->trusted_comment &&
            parsed->prehashed == decoded->prehashed);
  }
}

// A key made from a fixed seed, written out the way minisign writes it.
struct Signer {
  unsigned char public_key[crypto_sign_PUBLICKEYBYTES];
  unsigned char secret_key[crypto_sign_SECRETKEYBYTES];
  unsigned char key_id[8] = {1, 2, 3, 4, 5, 6, 7, 8};

  Signer() {
    // The bytes after the first are zero-initialised, so every run derives the same key pair and a
    // failing input can be replayed.
    unsigned char seed[crypto_sign_SEEDBYTES] = {42};
    crypto_sign_seed_keypair(public_key, secret_key, seed);
  }

  // The encoded block is a 2-byte tag, the 8-byte key id and the 32-byte key: 42 bytes, or 56
  // base64 characters.
  std::string public_key_file() const {
    std::string raw = "Ed";
    raw.append(reinterpret_cast<const char*>(key_id), 8);
    raw.append(reinterpret_cast<const char*>(public_key), sizeof public_key);
    return "untrusted comment: minisign public key\n" + base64(raw) + "\n";
  }

  std::string signature_file(std::string_view data, bool prehashed,
                             std::string_view trusted_comment) const {
    std::vector<unsigned char> message(data.begin(), data.end());
    if (prehashed) {
      // Hashing reads from `data`, not from `message`, so the copy can be resized and overwritten
      // with the 64-byte digest that is then signed in place of the data.
      message.resize(crypto_generichash_BYTES_MAX);
      crypto_generichash(message.data(), message.size(),
                         reinterpret_cast<const unsigned char*>(data.data()), data.size(), nullptr,
                         0);
    }
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, message.data(), message.size(), secret_key);
    // The tag's second letter records whether the digest or the data itself was signed; it has to
    // match the branch above or verification would run over the wrong bytes.
    std::string raw = prehashed ? "ED" : "Ed";
    raw.append(reinterpret_cast<const char*>(key_id), 8);
    raw.append(reinterpret_cast<const char*>(signature), sizeof signature);

    // The second signature covers the 64 raw signature bytes followed by the comment text, without
    // the "trusted comment: " label, which binds the comment to this signature.
    std::vector<unsigned char> global(signature, signature + sizeof signature);
    global.insert(global.end(), trusted_comment.begin(), trusted_comment.end());
    unsigned char global_signature[crypto_sign_BYTES];
    crypto_sign_detached(global_signature, nullptr, global.data(), global.size(), secret_key);
    return "untrusted comment: signature\n" + base64(raw) +
           "\ntrusted comment: " + std::string(trusted_comment) + "\n" +
           base64({reinterpret_cast<const char*>(global_signature), sizeof global_signature}) +
           "\n";
  }
};

// The span borrows the text's bytes, so the text must outlive it.
std::span<const unsigned char> bytes_of(std::string_view text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

void check_verification(FuzzedDataProvider& input) {
  static const Signer signer;
  const bool prehashed = input.ConsumeBool();
  std::string comment = input.ConsumeRandomLengthString(128);
  // The comment occupies one line of the signature file; a line break inside it would split that
  // line, and the parsed comment would no longer be the signed one.
  std::erase_if(comment, [](char c) { return c == '\n' || c == '\r'; });
  const std::string data = input.ConsumeRandomLengthString(4096);
  const std::string tampered_data = input.ConsumeRemainingBytesAsString();

  const auto key = verbolt::parse_minisign_public_key(signer.public_key_file());
  const auto signature =
      verbolt::parse_minisign_signature(signer.signature_file(data, prehashed, comment));
  require(key && signature);
  require(verbolt::verify_minisign(bytes_of(data), *key, *signature).has_value());
  // The two strings are drawn independently and may coincide, for instance when both are empty;
  // the signature is then rightly valid, so the refusal is required only when they differ.
  if (tampered_data != data) {
    require(!verbolt::verify_minisign(bytes_of(tampered_data), *key, *signature).has_value());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // This precedes any use of the static signer, whose constructor calls libsodium. Repeated calls
  // return 1, so only a negative result is a failure.
  if (sodium_init() < 0) std::abort();
  FuzzedDataProvider input(data, size);
  // The provider takes integers from the end of the input, so the last byte picks the case (6
  // gives 6 % 4 = 2) and the text stays intact at the front. Empty input picks case 0.
  switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0:
      check_key_forms(input.ConsumeRemainingBytesAsString());
      break;
    case 1:
      check_signature_forms(input.ConsumeRemainingBytesAsString());
      break;
    case 2: {
      // Whatever parses as a key and a signature, checked against some bytes.
      const std::string key_text = input.ConsumeRandomLengthString(512);
      const std::string signature_text = input.ConsumeRandomLengthString(1024);
      const std::string signed_data = input.ConsumeRemainingBytesAsString();
      const auto key = verbolt::parse_minisign_public_key(key_text);
      const auto signature = verbolt::parse_minisign_signature(signature_text);
      // No verdict is known in advance for arbitrary pairs, so the result is dropped; this run
      // looks for crashes.
      if (key && signature) (void)verbolt::verify_minisign(bytes_of(signed_data), *key, *signature);
      break;
    }
    default:
      check_verification(input);
      break;
  }
  return 0;
}
