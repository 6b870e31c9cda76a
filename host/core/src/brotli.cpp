/*
 * Decompresses a Brotli stream held wholly in memory by running the streaming decoder over a fixed
 * 64 KiB buffer and appending each piece to the result.
 */
#include "brotli.hpp"

#include <brotli/decode.h>

#include <memory>

namespace verbolt {
namespace {

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

}  // namespace

std::optional<std::string> brotli_decompress(std::span<const std::uint8_t> compressed) {
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::nullopt;

  std::string out;
  std::size_t available_in = compressed.size();
  const std::uint8_t* next_in = compressed.data();
  std::uint8_t chunk[64 * 1024];
  for (;;) {
    std::size_t available_out = sizeof chunk;
    std::uint8_t* next_out = chunk;
    const auto result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in,
                                                      &available_out, &next_out, nullptr);
    // The decoder lowers available_out by what it wrote: 65000 left of 65536 means 536 bytes to
    // append. This precedes the result checks because the call that reports success can also
    // deliver the last bytes.
    out.append(reinterpret_cast<const char*>(chunk), sizeof chunk - available_out);
    if (result == BROTLI_DECODER_RESULT_SUCCESS) {
      // Trailing bytes after the stream mean the entry is not what the build tool wrote.
      if (available_in != 0) return std::nullopt;
      return out;
    }
    // next_in and available_in were advanced by the call, so the next round resumes there with an
    // emptied chunk.
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    return std::nullopt;  // error, or the input ended mid-stream
  }
}

}  // namespace verbolt
