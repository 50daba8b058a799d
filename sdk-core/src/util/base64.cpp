#include "util/base64.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace vorel {

std::string base64_encode(std::string_view bytes) {
  std::string out;
  base64_append(out, bytes);
  return out;
}

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The two characters of every 12-bit value: three bytes become two look-ups instead of four.
constexpr auto kPairs = [] {
  std::array<std::array<char, 2>, 4096> pairs{};
  for (std::size_t v = 0; v < pairs.size(); ++v) pairs[v] = {kAlphabet[v >> 6], kAlphabet[v & 63]};
  return pairs;
}();

}  // namespace

void base64_append(std::string& out, std::string_view bytes) {
  const std::size_t start = out.size();
  // Sized once and written in place: the log writer encodes every program line.
  out.resize(start + (bytes.size() + 2) / 3 * 4);
  char* p = out.data() + start;
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Six bytes a turn, from one eight-byte load read most significant byte first.
    for (; i + 8 <= bytes.size(); i += 6) {
      std::uint64_t w;
      std::memcpy(&w, in + i, sizeof w);
      w = __builtin_bswap64(w);
      const auto a = static_cast<std::uint32_t>(w >> 40);
      const auto b = static_cast<std::uint32_t>(w >> 16) & 0xFFFFFF;
      std::memcpy(p, kPairs[a >> 12].data(), 2);
      std::memcpy(p + 2, kPairs[a & 0xFFF].data(), 2);
      std::memcpy(p + 4, kPairs[b >> 12].data(), 2);
      std::memcpy(p + 6, kPairs[b & 0xFFF].data(), 2);
      p += 8;
    }
  }
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v = std::uint32_t{in[i]} << 16 | std::uint32_t{in[i + 1]} << 8 | in[i + 2];
    std::memcpy(p, kPairs[v >> 12].data(), 2);
    std::memcpy(p + 2, kPairs[v & 0xFFF].data(), 2);
    p += 4;
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    std::uint32_t v = std::uint32_t{in[i]} << 16;
    if (rest == 2) v |= std::uint32_t{in[i + 1]} << 8;
    p[0] = kAlphabet[v >> 18 & 63];
    p[1] = kAlphabet[v >> 12 & 63];
    p[2] = rest == 2 ? kAlphabet[v >> 6 & 63] : '=';
    p[3] = '=';
  }
}

}  // namespace vorel
