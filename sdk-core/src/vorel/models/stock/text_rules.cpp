#include "vorel/models/stock/text_rules.hpp"

#include <cstddef>

namespace vorel::models::stock {
namespace {

// Byte length of the UTF-8 character that starts at `i`, clamped to the text so that a broken
// sequence never reads past the end.
std::size_t char_len(std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  std::size_t n = 1;
  if (lead >= 0xF0) {
    n = 4;
  } else if (lead >= 0xE0) {
    n = 3;
  } else if (lead >= 0xC0) {
    n = 2;
  }
  return n <= text.size() - i ? n : text.size() - i;
}

bool is_ascii_alnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string cut_to_10_bytes(std::string_view text) {
  constexpr std::size_t kLimit = 10;
  std::size_t end = 0;
  while (end < text.size()) {
    const std::size_t n = char_len(text, end);
    if (end + n > kLimit) break;
    end += n;
  }
  return std::string(text.substr(0, end));
}

std::optional<std::string> check_alphanumeric(std::string_view text) {
  std::string rejected;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = char_len(text, i);
    if (n != 1 || !is_ascii_alnum(text[i])) rejected.append(text.substr(i, n));
    i += n;
  }
  if (rejected.empty()) return std::nullopt;
  return rejected;
}

bool is_valid_price_text(std::string_view text) {
  for (char c : text) {
    if (!is_digit(c) && c != '.') return false;
  }
  const std::size_t point = text.find('.');
  if (point != std::string_view::npos) {
    const std::size_t next = text.find('.', point + 1);
    const std::size_t after = (next == std::string_view::npos ? text.size() : next) - point - 1;
    if (after > 2) return false;
    // A second point never reads as a number.
    if (next != std::string_view::npos) return false;
  }
  // At least one digit: the empty text and a lone point are not numbers.
  for (char c : text) {
    if (is_digit(c)) return true;
  }
  return false;
}

}  // namespace vorel::models::stock
