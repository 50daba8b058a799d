// A frame as the gateway writes it: never masked, its length in the shortest form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline std::string server_frame(unsigned first, std::string_view payload) {
  std::string out(1, static_cast<char>(first));
  const std::uint64_t n = payload.size();
  if (n < 126) {
    out += static_cast<char>(n);
  } else if (n <= 0xFFFF) {
    out += {static_cast<char>(126), static_cast<char>(n >> 8), static_cast<char>(n & 0xFF)};
  } else {
    out += static_cast<char>(127);
    for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>((n >> shift) & 0xFF);
  }
  return out.append(payload);
}
