/*
 * Parses minisign public keys and signatures, given as their text or as base64 of that text, and
 * verifies data in memory or in a file against them. Parsing settles lengths and the algorithm, so
 * the verifying functions work with fixed-size arrays. Both public verifiers call check_key first,
 * which also starts libsodium, and then verify_signed_message on either the data itself or its
 * hash, as the signature's prehashed flag says. In the file version, a failed verdict has the kind
 * `refused`, while failures to open or read the file are reported apart from it.
 */
#include "verbolt/minisign.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ranges>
#include <vector>

#include "unique_fd.hpp"
#include "verbolt/text.hpp"

namespace verbolt {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
constexpr std::size_t kHashBytes = crypto_generichash_BYTES_MAX;  // BLAKE2b-512
static_assert(kHashBytes == 64);
static_assert(crypto_sign_PUBLICKEYBYTES == 32 && crypto_sign_BYTES == 64);

bool sodium_ready() {
  // The static makes the start-up run once, even with several threads. sodium_init returns 1 when
  // the library was already started, so only a negative result is a failure.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::expected<std::vector<std::uint8_t>, std::string> base64_decode(std::string_view text) {
  // Four characters carry three bytes; the extra 3 covers a remainder lost in the division. A key
  // line of 56 characters gets room for 45 bytes and decodes to 42.
  std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // With an end pointer given, decoding may stop early at a foreign character and still report
  // success. Comparing `end` with the end of the text refuses such input, including blanks, since
  // no characters are set to be ignored.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                        &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::unexpected(std::string("invalid base64"));
  }
  bytes.resize(length);
  return bytes;
}

std::expected<std::string, std::string> base64_decode_text(std::string_view text) {
  auto bytes = base64_decode(text);
  if (!bytes) return std::unexpected(bytes.error());
  return std::string(bytes->begin(), bytes->end());
}

// Lines without their "\n" or "\r\n" ends; a final line end adds no empty line.
std::vector<std::string_view> split_lines(std::string_view text) {
  // The lines are views into `text`, which must outlive them. "a\r\n\nb" gives "a", an empty line
  // and "b".
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// As minisign prints key ids: the eight bytes read as a little-endian number, in hex.
std::string key_id_text(const std::array<std::uint8_t, 8>& id) {
  std::string text;
  constexpr char kHex[] = "0123456789ABCDEF";
  // Reversed because the last byte is the most significant: bytes 01 to 08 print as
  // 0807060504030201.
  for (const std::uint8_t byte : std::views::reverse(id)) {
    text.push_back(kHex[byte >> 4]);
    text.push_back(kHex[byte & 0xF]);
  }
  return text;
}

// Reads N bytes from `source` without a check; callers compare the decoded length first.
template <std::size_t N>
void copy_into(std::array<std::uint8_t, N>& target, const std::uint8_t* source) {
  std::memcpy(target.data(), source, N);
}

// Has to run before the other libsodium verification calls. Comparing key ids gives a clear
// message for a wrong key; whether the data matches is decided by verify_signed_message.
std::expected<void, std::string> check_key(const MinisignPublicKey& key,
                                           const MinisignSignature& signature) {
  if (!sodium_ready()) return std::unexpected(std::string("the signature library failed to start"));
  if (key.key_id != signature.key_id) {
    return std::unexpected("the update package was signed with another key (key id " +
                           key_id_text(signature.key_id) + ", expected " + key_id_text(key.key_id) +
                           ")");
  }
  return {};
}

// `message` is what was signed: the 64-byte hash for a prehashed signature, otherwise the whole
// data. Two signatures must hold, one over the message and one that ties the trusted comment to
// the first.
std::expected<void, std::string> verify_signed_message(std::span<const unsigned char> message,
                                                       const MinisignPublicKey& key,
                                                       const MinisignSignature& signature) {
  if (crypto_sign_verify_detached(signature.signature.data(), message.data(), message.size(),
                                  key.key.data()) != 0) {
    return std::unexpected(
        std::string("signature verification failed: the update package does not match its "
                    "signature"));
  }
  // The second signature covers the 64 bytes of the first followed directly by the comment text,
  // so this order and the absence of a separator matter.
  std::vector<unsigned char> global(signature.signature.begin(), signature.signature.end());
  global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global.data(), global.size(),
                                  key.key.data()) != 0) {
    return std::unexpected(
        std::string("signature verification failed: the trusted comment does not match its "
                    "signature"));
  }
  return {};
}

}  // namespace

std::expected<MinisignPublicKey, std::string> parse_minisign_public_key(std::string_view text) {
  auto lines = split_lines(text);
  // The 18 characters leave out the prefix's final blank, so a comment line that is empty after
  // its colon is still recognized. The comment line itself may be missing.
  if (!lines.empty() && lines.front().starts_with(kUntrustedPrefix.substr(0, 18))) {
    lines.erase(lines.begin());
  }
  if (lines.size() != 1) {
    return std::unexpected(
        std::string("invalid update-signing public key: expected a comment line and one key line"));
  }
  auto bytes = base64_decode(lines.front());
  if (!bytes) return std::unexpected("invalid update-signing public key: " + bytes.error());
  // 42 bytes: the two letters of the algorithm, the key id at 2 to 9 and the key from 10 on. The
  // copies below rely on this length.
  if (bytes->size() != 2 + 8 + crypto_sign_PUBLICKEYBYTES) {
    return std::unexpected(std::string("invalid update-signing public key: wrong length"));
  }
  if ((*bytes)[0] != 'E' || (*bytes)[1] != 'd') {
    return std::unexpected(
        std::string("invalid update-signing public key: not an Ed25519 minisign key"));
  }
  MinisignPublicKey key;
  copy_into(key.key_id, bytes->data() + 2);
  copy_into(key.key, bytes->data() + 10);
  return key;
}

std::expected<MinisignPublicKey, std::string> decode_minisign_public_key(std::string_view base64) {
  if (base64.empty()) {
    return std::unexpected(
        std::string("no update-signing public key is set in this build, so no update can be "
                    "verified"));
  }
  // The whole key file is wrapped in base64 once more, so this yields its lines, and the key line
  // is decoded again while parsing.
  auto text = base64_decode_text(base64);
  if (!text) return std::unexpected("invalid update-signing public key: " + text.error());
  return parse_minisign_public_key(*text);
}

std::expected<MinisignSignature, std::string> parse_minisign_signature(std::string_view text) {
  const auto lines = split_lines(text);
  if (lines.size() != 4 || !lines[0].starts_with(kUntrustedPrefix.substr(0, 18)) ||
      !lines[2].starts_with(kTrustedPrefix)) {
    return std::unexpected(std::string(
        "invalid update signature: expected the four lines of a minisign signature file"));
  }
  auto signature_bytes = base64_decode(lines[1]);
  if (!signature_bytes)
    return std::unexpected("invalid update signature: " + signature_bytes.error());
  // 74 bytes: the algorithm's two letters, the key id from 2 and the signature from 10.
  if (signature_bytes->size() != 2 + 8 + crypto_sign_BYTES) {
    return std::unexpected(std::string("invalid update signature: wrong length"));
  }
  MinisignSignature signature;
  const std::string_view algorithm(reinterpret_cast<const char*>(signature_bytes->data()), 2);
  // "ED" means the signature covers the BLAKE2b-512 hash of the data, "Ed" the data itself. The
  // two differ only in case, and the flag decides what the verifiers pass on.
  if (algorithm == "ED") {
    signature.prehashed = true;
  } else if (algorithm != "Ed") {
    return std::unexpected(std::string("invalid update signature: unknown signature algorithm"));
  }
  copy_into(signature.key_id, signature_bytes->data() + 2);
  copy_into(signature.signature, signature_bytes->data() + 10);

  // Kept without prefix and line end, because the second signature covers just these bytes.
  signature.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
  auto global_bytes = base64_decode(lines[3]);
  if (!global_bytes) {
    return std::unexpected("invalid update signature: trusted comment signature: " +
                           global_bytes.error());
  }
  if (global_bytes->size() != crypto_sign_BYTES) {
    return std::unexpected(
        std::string("invalid update signature: trusted comment signature: wrong length"));
  }
  copy_into(signature.global_signature, global_bytes->data());
  return signature;
}

std::expected<MinisignSignature, std::string> decode_minisign_signature(std::string_view base64) {
  auto text = base64_decode_text(base64);
  if (!text) return std::unexpected("invalid update signature: " + text.error());
  return parse_minisign_signature(*text);
}

std::expected<void, std::string> verify_minisign(std::span<const unsigned char> data,
                                                 const MinisignPublicKey& key,
                                                 const MinisignSignature& signature) {
  if (auto ready = check_key(key, signature); !ready) return ready;
  if (!signature.prehashed) return verify_signed_message(data, key, signature);
  std::array<unsigned char, kHashBytes> hash{};
  // Unkeyed and 64 bytes long, the same as the piecewise hash in verify_minisign_file; the two
  // must agree for one signature to pass both ways.
  crypto_generichash(hash.data(), hash.size(), data.data(), data.size(), nullptr, 0);
  return verify_signed_message(hash, key, signature);
}

namespace {

// Gives a failed check the kind `refused`, so that callers can tell a verdict on the package from
// trouble reading it.
std::expected<void, Error> refused_unless_verified(std::expected<void, std::string> verified) {
  if (verified) return {};
  return std::unexpected(Error(ErrorKind::refused, std::move(verified.error())));
}

}  // namespace

std::expected<void, Error> verify_minisign_file(const std::filesystem::path& file,
                                                const MinisignPublicKey& key,
                                                const MinisignSignature& signature) {
  if (auto ready = check_key(key, signature); !ready) return refused_unless_verified(ready);
  // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link.
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd)
    return std::unexpected("verify: cannot open the update package: " + os_error_text(errno));

  if (!signature.prehashed) {
    // The plain form signs the file itself, so the whole of it is needed at once.
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
      return std::unexpected("verify: cannot read the update package: " + os_error_text(errno));
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    // mmap rejects a length of zero, so an empty file is verified as an empty message.
    if (size == 0) return refused_unless_verified(verify_signed_message({}, key, signature));
    void* address = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd.get(), 0);
    if (address == MAP_FAILED) {
      return std::unexpected("verify: cannot read the update package: " + os_error_text(errno));
    }
    const MappedFile mapped(address, size);
    return refused_unless_verified(
        verify_signed_message({mapped.data(), mapped.size()}, key, signature));
  }

  // A prehashed signature needs just the hash, so the file is read in 64 KiB pieces and memory use
  // does not grow with its size.
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, kHashBytes);
  std::vector<unsigned char> buffer(1 << 16);
  for (;;) {
    const ssize_t count = ::read(fd.get(), buffer.data(), buffer.size());
    // A signal interrupted the read before any data came; nothing was lost, so it is repeated.
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      return std::unexpected("verify: cannot read the update package: " + os_error_text(errno));
    }
    if (count == 0) break;
    crypto_generichash_update(&state, buffer.data(), static_cast<std::size_t>(count));
  }
  std::array<unsigned char, kHashBytes> hash{};
  crypto_generichash_final(&state, hash.data(), hash.size());
  return refused_unless_verified(verify_signed_message(hash, key, signature));
}

}  // namespace verbolt
