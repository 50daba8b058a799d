/*
 * Supplies the custom field readers and the entry points for quote replies. The two parse
 * functions pass the reply and its Reply descriptor to the shared record readers. Those readers
 * follow SymbolQuote's description, which uses read_flag_is_three and read_quote_market_type for
 * bord and lino.
 */
#include "vorel/models/stock/stock_quote.hpp"

#include <utility>

#include "vorel/models/utils/text_form.hpp"

namespace vorel::models::stock {

Status read_flag_is_three(const nlohmann::json& v, bool& out) {
  std::string flag;
  if (auto s = wire::read_string(v, flag); !s) return s;
  // Any other string, "03" included, gives false rather than an error.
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
    // An unknown code still decodes, so a quote with a new line type does not fail.
    default: out = MarketType::UnDefined; break;
  }
  return {};
}

Result<SymbolQuote> parse_symbol_quote_response(const nlohmann::json& reply) {
  return rec::read_reply_one<SymbolQuote>(reply, kSymbolQuoteReply);
}

Result<std::vector<SymbolQuote>> parse_symbol_snapshot_response(const nlohmann::json& reply) {
  return rec::read_reply_rows<SymbolQuote>(reply, kSymbolSnapshotReply);
}

std::vector<std::string> stock_type_codes(std::span<const StockType> types) {
  std::vector<std::string> codes;
  codes.reserve(types.size());
  // Codes keep the input order, and repeated types give repeated codes.
  for (StockType t : types) {
    switch (t) {
      case StockType::Stock: codes.emplace_back("0"); break;
      case StockType::CovertBond: codes.emplace_back("1"); break;
      case StockType::EtfAndEtn: codes.emplace_back("3"); break;
    }
  }
  return codes;
}

std::string text_form(const SymbolQuote& q) { return rec::block_text(q); }

}  // namespace vorel::models::stock
