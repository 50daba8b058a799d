#include "vorel/models/stock/stock_quote.hpp"
#include "vorel/models/utils/text_form.hpp"

#include <utility>


namespace vorel::models::stock {

Status read_flag_is_three(const nlohmann::json& v, bool& out) {
  std::string flag;
  if (auto s = wire::read_string(v, flag); !s) return s;
  out = flag == "3";
  return {};
}

Status read_quote_market_type(const nlohmann::json& v, MarketType& out) {
  std::int32_t code = 0;
  if (auto s = wire::read_integer(v, code); !s) return s;
  switch (code) {
    case 0: out = MarketType::Common; break;
    case 30: out = MarketType::Fixing; break;
    case 20: out = MarketType::IntradayOdd; break;
    default: out = MarketType::UnDefined; break;
  }
  return {};
}

Result<SymbolQuote> parse_symbol_quote_response(const nlohmann::json& reply) {
  if (!reply.is_object()) return SdkError::of(SdkError::Kind::EmptyTargetResponseError);
  auto it = reply.find("NFSLISTS");
  if (it == reply.end()) return SdkError::of(SdkError::Kind::EmptyTargetResponseError);
  auto quote = wire::read_record<SymbolQuote>(*it);
  if (!quote) return SdkError::with_err(SdkError::Kind::OtherError, quote.error().text());
  return quote;
}

Result<std::vector<SymbolQuote>> parse_symbol_snapshot_response(const nlohmann::json& reply) {
  const auto empty = [] { return SdkError::of(SdkError::Kind::EmptyTargetResponseError); };
  if (!reply.is_object()) return empty();
  auto outer = reply.find("NFSLISTSS");
  if (outer == reply.end() || !outer->is_object()) return empty();
  auto inner = outer->find("NFSLISTSS");
  if (inner == outer->end() || !inner->is_array()) return empty();
  std::vector<SymbolQuote> out;
  out.reserve(inner->size());
  for (const auto& element : *inner) {
    auto quote = wire::read_record<SymbolQuote>(element);
    if (!quote) return SdkError::with_err(SdkError::Kind::OtherError, quote.error().text());
    out.push_back(std::move(quote.value()));
  }
  return out;
}

std::vector<std::string> stock_type_codes(std::span<const StockType> types) {
  std::vector<std::string> codes;
  codes.reserve(types.size());
  for (StockType t : types) {
    switch (t) {
      case StockType::Stock: codes.emplace_back("0"); break;
      case StockType::CovertBond: codes.emplace_back("1"); break;
      case StockType::EtfAndEtn: codes.emplace_back("3"); break;
    }
  }
  return codes;
}

std::string text_form(const SymbolQuote& q) {
  text::MultiLine t("SymbolQuote");
  t.text("market", q.market)
      .text("symbol", q.symbol)
      .boolean("istib_or_psb", q.istib_or_psb)
      .member("market_type", q.market_type)
      .opt_integer("status", q.status)
      .opt_real("reference_price", q.reference_price)
      .integer("unit", q.unit)
      .text("update_time", q.update_time)
      .opt_real("limitup_price", q.limitup_price)
      .opt_real("limitdown_price", q.limitdown_price)
      .opt_real("open_price", q.open_price)
      .opt_real("high_price", q.high_price)
      .opt_real("low_price", q.low_price)
      .opt_real("last_price", q.last_price)
      .opt_integer("total_volume", q.total_volume)
      .opt_integer("total_transaction", q.total_transaction)
      .opt_integer("total_value", q.total_value)
      .opt_integer("last_size", q.last_size)
      .opt_integer("last_transaction", q.last_transaction)
      .opt_integer("last_value", q.last_value)
      .opt_real("bid_price", q.bid_price)
      .opt_integer("bid_volume", q.bid_volume)
      .opt_real("ask_price", q.ask_price)
      .opt_integer("ask_volume", q.ask_volume);
  return std::move(t).finish();
}

}  // namespace vorel::models::stock
