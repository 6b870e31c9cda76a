/*
 * Picks the MIME type for a file from its first bytes and, failing that, from its extension.
 * content_type_for asks sniff first, which walks the signature table, and turns to by_extension
 * when no signature fits. Paths ending in .svg skip the bytes altogether. There is no failure
 * result: whatever neither step knows becomes text/html.
 */
#include <array>
#include <string>
#include <string_view>

#include "verbolt/file_request.hpp"

namespace verbolt {
namespace {

// The views point at string literals, so they stay valid for the whole run.
struct Signature {
  std::size_t offset;
  // Needs the sv suffix in the table: several signatures contain zero bytes, at which a view made
  // from a plain literal would end.
  std::string_view magic;
  std::string_view type;
};

using namespace std::string_view_literals;

// Binary formats recognised by their first bytes. Text formats (HTML, CSS, JS, JSON, SVG) have
// no reliable signature and are left to the extension table.
constexpr std::array kSignatures{
    Signature{0, "ID3"sv, "audio/mpeg"},
    Signature{0, "\xFF\xFB"sv, "audio/mpeg"},
    Signature{0, "\xFF\xF3"sv, "audio/mpeg"},
    Signature{0, "\xFF\xF2"sv, "audio/mpeg"},
    Signature{8, "WAVE"sv, "audio/x-wav"},  // after "RIFF" and the chunk size, checked below
    Signature{8, "WEBP"sv, "image/webp"},
    Signature{0, "OggS"sv, "audio/ogg"},
    Signature{0, "fLaC"sv, "audio/x-flac"},
    Signature{0, "wOFF"sv, "font/woff"},
    Signature{0, "wOF2"sv, "font/woff2"},
    Signature{0, "\x00\x01\x00\x00\x00"sv, "font/ttf"},
    Signature{0, "true\x00"sv, "font/ttf"},
    Signature{0, "OTTO"sv, "font/otf"},
    Signature{0, "\x89PNG\r\n\x1A\n"sv, "image/png"},
    Signature{0, "GIF87a"sv, "image/gif"},
    Signature{0, "GIF89a"sv, "image/gif"},
    Signature{0, "\xFF\xD8\xFF"sv, "image/jpeg"},
    Signature{0, "\x00\x00\x01\x00"sv, "image/vnd.microsoft.icon"},
    Signature{0, "%PDF"sv, "application/pdf"},
    Signature{0,
              "\x00"
              "asm"sv,
              "application/wasm"},
    Signature{0, "PK\x03\x04"sv, "application/zip"},
    Signature{0, "\x1F\x8B"sv, "application/gzip"},
};

// The first matching entry wins. An empty result means no match, as no entry has an empty type.
std::string_view sniff(std::string_view bytes) {
  for (const auto& signature : kSignatures) {
    // Guards the substr below, which throws when the offset lies past the end. WEBP, for example,
    // needs 8 + 4 = 12 bytes, and an empty file matches nothing.
    if (bytes.size() < signature.offset + signature.magic.size()) continue;
    if (bytes.substr(signature.offset, signature.magic.size()) != signature.magic) continue;
    // Offset 8 doubles as the mark of a RIFF container, so a new entry at that offset would also
    // have to start with "RIFF".
    if (signature.offset == 8 && !bytes.starts_with("RIFF")) continue;
    return signature.type;
  }
  return {};
}

std::string_view by_extension(std::string_view path) {
  // Searches the whole path, so "a.b/readme" yields the extension "b/readme", which matches
  // nothing and ends as text/html like a path without a dot. The comparisons below are
  // case-sensitive.
  const auto dot = path.rfind('.');
  if (dot == std::string_view::npos) return "text/html";
  const auto extension = path.substr(dot + 1);
  if (extension == "css" || extension == "less" || extension == "sass" || extension == "styl")
    return "text/css";
  if (extension == "csv") return "text/csv";
  if (extension == "html") return "text/html";
  if (extension == "ico") return "image/vnd.microsoft.icon";
  if (extension == "json") return "application/json";
  if (extension == "jsonld") return "application/ld+json";
  if (extension == "mp4") return "video/mp4";
  if (extension == "bin") return "application/octet-stream";
  if (extension == "rtf") return "application/rtf";
  if (extension == "svg") return "image/svg+xml";
  if (extension == "txt") return "text/plain";
  // WebKit refuses to run a module script under any non-JavaScript type.
  if (extension == "js" || extension == "mjs") return "text/javascript";
  return "text/html";
}

}  // namespace

std::string content_type_for(std::string_view path, std::string_view bytes) {
  if (!path.ends_with(".svg")) {
    // Bytes outrank the name: a page.html that starts with GIF89a is served as image/gif.
    if (const auto sniffed = sniff(bytes); !sniffed.empty()) return std::string(sniffed);
  }
  return std::string(by_extension(path));
}

}  // namespace verbolt
