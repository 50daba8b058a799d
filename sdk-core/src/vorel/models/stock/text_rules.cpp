#include "vorel/models/stock/text_rules.hpp"

#include <cstddef>

namespace vorel::models::stock {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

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
