/*
 * Builds the futures and options lookup tables from product-list rows. try_emplace keeps the first
 * row seen for each key, so rows earlier in the span win.
 */
#include "vorel/models/futopt/symbol_maps.hpp"

namespace vorel {

namespace {

// The multiplier for an options row that has no sptp.
constexpr std::int32_t kDefaultMultiplier = 10;

// A type-1 row without a product code is filed under its symbol, less a leading "FI".
std::string future_key(const models::futopt::FutOptSymbolMeta& row) {
  // Rows with a txsy, or of a type other than "1", key by txsy. A type-"1" row with symb "FITX"
  // and no txsy keys as "TX".
  if (!row.txsy.empty() || row.type != "1") return row.txsy;
  if (row.symb.starts_with("FI")) return row.symb.substr(2);
  return row.symb;
}

}  // namespace

FutureMapEntries future_map_entries(SymbolRows rows) {
  FutureMapEntries out;
  for (const auto& row : rows) {
    out.txsy_by_symb.try_emplace(row.symb, row.txsy);
    out.symb_by_txsy.try_emplace(future_key(row), row.symb);
  }
  return out;
}

OptionMapEntries option_map_entries(SymbolRows rows) {
  OptionMapEntries out;
  for (const auto& row : rows) {
    const std::int32_t multiplier = row.sptp.value_or(kDefaultMultiplier);
    out.txsy_by_symb.try_emplace(row.symb, OptionProduct{row.txsy, multiplier});
    // Only rows whose orsy is present and empty enter the strike-divisor map.
    if (row.orsy && row.orsy->empty()) out.sptp_by_symb.try_emplace(row.symb, multiplier);
  }
  return out;
}

}  // namespace vorel
