// Build-time tool that puts files into the program without giant array initialisers:
//   compress <input> <output>            one file -> one Brotli stream
//   pack <list> <root> <blob> <source>   the ".br" files of <list> (paths relative to <root>)
//                                        -> one blob plus a source with the sorted path table
//   embed <input> <source> <function>    one file, uncompressed, behind a function returning a span
// The sources pull the bytes in with the assembler's .incbin, which costs the compiler nothing.
#include <brotli/encode.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::optional<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

bool write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

// Recordings, fonts and pictures are compressed already; the highest quality would only cost
// build time for a few bytes.
int quality_for(const fs::path& path) {
  static const std::vector<std::string> precompressed{".mp3",  ".woff", ".woff2", ".png", ".jpg",
                                                      ".jpeg", ".gif",  ".webp",  ".ogg", ".gz"};
  const std::string extension = path.extension().string();
  return std::ranges::find(precompressed, extension) != precompressed.end() ? 5
                                                                            : BROTLI_MAX_QUALITY;
}

int compress(const fs::path& input, const fs::path& output) {
  const auto bytes = read_file(input);
  if (!bytes) {
    std::cerr << "embed_assets: cannot read " << input << "\n";
    return 1;
  }
  std::string compressed(BrotliEncoderMaxCompressedSize(bytes->size()) + 16, '\0');
  std::size_t compressed_size = compressed.size();
  const bool ok =
      BrotliEncoderCompress(quality_for(input), BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                            bytes->size(), reinterpret_cast<const std::uint8_t*>(bytes->data()),
                            &compressed_size, reinterpret_cast<std::uint8_t*>(compressed.data()));
  if (!ok) {
    std::cerr << "embed_assets: cannot compress " << input << "\n";
    return 1;
  }
  compressed.resize(compressed_size);
  fs::create_directories(output.parent_path());
  if (!write_file(output, compressed)) {
    std::cerr << "embed_assets: cannot write " << output << "\n";
    return 1;
  }
  return 0;
}

// A C++ string literal; octal escapes cannot run into the following character.
std::string cpp_literal(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte >= 0x7F) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\%03o", byte);
      out += buffer;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string asm_string(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// Assembler that includes a file between two hidden symbols.
std::string incbin(const std::string& symbol, const fs::path& file) {
  return "__asm__(\".pushsection .rodata\\n\"\n"
         "        \".balign 16\\n\"\n"
         "        \".globl " +
         symbol + "\\n.hidden " + symbol +
         "\\n\"\n"
         "        \"" +
         symbol +
         ":\\n\"\n"
         "        \".incbin \\\"" +
         asm_string(asm_string(fs::absolute(file).string())) +
         "\\\"\\n\"\n"
         "        \".globl " +
         symbol + "_end\\n.hidden " + symbol +
         "_end\\n\"\n"
         "        \"" +
         symbol +
         "_end:\\n\"\n"
         "        \".byte 0\\n\"\n"
         "        \".popsection\\n\");\n"
         "extern \"C\" const std::uint8_t " +
         symbol +
         "[];\n"
         "extern \"C\" const std::uint8_t " +
         symbol + "_end[];\n";
}

int pack(const fs::path& list, const fs::path& root, const fs::path& blob_path,
         const fs::path& source_path) {
  std::ifstream list_in(list);
  if (!list_in) {
    std::cerr << "embed_assets: cannot read " << list << "\n";
    return 1;
  }
  std::vector<std::string> paths;
  for (std::string line; std::getline(list_in, line);) {
    if (!line.empty()) paths.push_back(line);
  }
  std::ranges::sort(paths);
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());

  std::string blob;
  std::string table;
  for (const auto& relative : paths) {
    const auto compressed = read_file(root / (relative + ".br"));
    if (!compressed) {
      std::cerr << "embed_assets: cannot read " << root / (relative + ".br") << "\n";
      return 1;
    }
    table += "    {" + cpp_literal("/" + relative) + "sv, " + std::to_string(blob.size()) + ", " +
             std::to_string(compressed->size()) + "},\n";
    blob += *compressed;
  }
  if (!write_file(blob_path, blob)) {
    std::cerr << "embed_assets: cannot write " << blob_path << "\n";
    return 1;
  }

  std::string source =
      "// Generated by embed_assets; do not edit.\n"
      "#include <array>\n#include <cstdint>\n\n#include \"verbolt/asset_table.hpp\"\n\n"
      "using namespace std::string_view_literals;\n\n" +
      incbin("verbolt_asset_blob", blob_path) +
      "\nnamespace verbolt {\nnamespace {\n"
      "// Sorted by path for the binary search of AssetTable.\n"
      "constexpr std::array<AssetEntry, " +
      std::to_string(paths.size()) + "> kEntries{{\n" + table +
      "}};\n}  // namespace\n\n"
      "const AssetTable& embedded_assets() {\n"
      "  static const AssetTable table(kEntries, std::span<const std::uint8_t>(\n"
      "      verbolt_asset_blob, verbolt_asset_blob_end));\n"
      "  return table;\n}\n\n}  // namespace verbolt\n";
  if (!write_file(source_path, source)) {
    std::cerr << "embed_assets: cannot write " << source_path << "\n";
    return 1;
  }
  return 0;
}

int embed(const fs::path& input, const fs::path& source_path, const std::string& function) {
  if (!fs::is_regular_file(input)) {
    std::cerr << "embed_assets: cannot read " << input << "\n";
    return 1;
  }
  const std::string symbol = "verbolt_embedded_" + function;
  const std::string source =
      "// Generated by embed_assets; do not edit.\n"
      "#include <cstdint>\n#include <span>\n\n#include \"verbolt/asset_table.hpp\"\n\n" +
      incbin(symbol, input) +
      "\nnamespace verbolt {\n\n"
      "std::span<const std::uint8_t> " +
      function +
      "() {\n"
      "  return {" +
      symbol + ", " + symbol + "_end};\n}\n\n}  // namespace verbolt\n";
  if (!write_file(source_path, source)) {
    std::cerr << "embed_assets: cannot write " << source_path << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "compress") return compress(args[1], args[2]);
  if (args.size() == 5 && args[0] == "pack") return pack(args[1], args[2], args[3], args[4]);
  if (args.size() == 4 && args[0] == "embed") return embed(args[1], args[2], args[3]);
  std::cerr << "usage: embed_assets compress <input> <output>\n"
               "       embed_assets pack <list> <root> <blob> <source>\n"
               "       embed_assets embed <input> <source> <function>\n";
  return 2;
}
