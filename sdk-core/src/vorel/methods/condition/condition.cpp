/*
 * Rewrites futures and options symbols into the gateway's form. The product code at the front of a
 * symbol is replaced by its alias from a fixed table, and the remaining bytes are kept as they
 * are.
 */
#include "vorel/methods/condition/condition.hpp"

#include <array>
#include <utility>

#include "vorel/models/futopt/symbol.hpp"

namespace vorel::methods::condition {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kAliases{{
    {"CPF", "FICP"},
    {"EXF", "FITE"},
    {"FXF", "FITF"},
    {"GBF", "FIGB"},
    {"GDF", "FIGD"},
    {"MX1", "FIMT1"},
    {"MX2", "FIMT2"},
    {"MX4", "FIMT4"},
    {"MX5", "FIMT5"},
    {"MXF", "FIMTX"},
    {"T5F", "FIT5"},
    {"TXF", "FITX"},
}};

// Splits off the last `tail` bytes and aliases what comes before them. When the symbol is no
// longer than `tail`, cut clamps to zero instead of wrapping around.
std::string split_with_alias(std::string_view symbol, std::size_t tail) {
  std::size_t cut = symbol.size() > tail ? symbol.size() - tail : 0;
  std::string out(futopt_product_alias(symbol.substr(0, cut)));
  out += symbol.substr(cut);
  return out;
}

}  // namespace

std::string_view futopt_product_alias(std::string_view product) {
  for (const auto& [code, alias] : kAliases)
    if (code == product) return alias;
  return product;
}

std::string convert_futopt_symbol(std::string_view symbol) {
  // Symbols of eight or more bytes are aliased on all but their last seven bytes, so a 10-byte
  // symbol aliases its first three. Shorter symbols try the futures parser first and otherwise
  // keep their last two bytes.
  if (symbol.size() >= 8) return split_with_alias(symbol, 7);
  if (auto parsed = models::futopt::parse_future_symbol(symbol)) {
    std::string out(futopt_product_alias(parsed->product));
    return out + parsed->expiry;
  }
  return split_with_alias(symbol, 2);
}

}  // namespace vorel::methods::condition
