#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "verbolt/error_kind.hpp"

namespace verbolt {

// An Ed25519 public key as minisign writes it.
struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
  bool prehashed = false;  // "ED": the signature is over the BLAKE2b-512 hash of the file
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;                      // the text after "trusted comment: "
  std::array<std::uint8_t, 64> global_signature{};  // over signature and trusted comment
};

// The text of a minisign public-key file: an optional "untrusted comment:" line, then the key.
std::expected<MinisignPublicKey, std::string> parse_minisign_public_key(std::string_view text);
// The same text, base64-encoded into one line (the form of the build setting).
std::expected<MinisignPublicKey, std::string> decode_minisign_public_key(std::string_view base64);

// The text of a minisign signature file (four lines).
std::expected<MinisignSignature, std::string> parse_minisign_signature(std::string_view text);
// The same text, base64-encoded into one line (the form of the update manifest).
std::expected<MinisignSignature, std::string> decode_minisign_signature(std::string_view base64);

// Checks the signature over the whole data, then the trusted comment's global signature.
std::expected<void, std::string> verify_minisign(std::span<const unsigned char> data,
                                                 const MinisignPublicKey& key,
                                                 const MinisignSignature& signature);
// The same over a whole file, read without loading it into memory for the prehashed form. A file
// that does not match the key or the signature is refused; one that cannot be read just fails.
std::expected<void, Error> verify_minisign_file(const std::filesystem::path& file,
                                                const MinisignPublicKey& key,
                                                const MinisignSignature& signature);

}  // namespace verbolt
