#include "vorel/methods/stock_query_bodies.hpp"

#include "vorel/models/utils/text_form.hpp"

namespace vorel::methods {

std::optional<std::string> symbol_market_code(std::optional<MarketType> market_type) {
  switch (market_type.value_or(MarketType::Common)) {
    case MarketType::Common: return "0";
    case MarketType::Fixing: return "30";
    case MarketType::IntradayOdd: return "20";
    default: return std::nullopt;
  }
}

std::string stock_type_list(const std::vector<StockType>& stock_types) {
  std::string codes;
  for (StockType t : stock_types) {
    if (!codes.empty()) codes += ",";
    switch (t) {
      case StockType::Stock: codes += "0"; break;
      case StockType::CovertBond: codes += "1"; break;
      case StockType::EtfAndEtn: codes += "3"; break;
    }
  }
  return ",[" + codes + "]@JSON";
}

OrderResultRequest new_order_result_request(std::string date, bool with_detail) {
  OrderResultRequest r;
  r.date = std::move(date);
  if (with_detail) r.verb = "1";
  return r;
}

MarginLoanQuota new_margin_loan_quota(std::string symbol) { return {"0", std::move(symbol), "2"}; }

QuerySymbolQuote new_query_symbol_quote(std::string symbol, std::string market_code, std::string today_utc) {
  return {std::move(market_code), std::move(symbol), std::move(today_utc)};
}

QuerySymbolSnapshot new_query_symbol_snapshot(std::string market_code, std::string revi, std::string today_utc) {
  return {"1", "0", std::move(today_utc), std::move(market_code), "2", "0", "PUBLIC", "LISTS", std::move(revi), "0"};
}

Inventory new_inventory() { return {"0", "0", "IK1SBB"}; }
BankRemain new_bank_remain() { return {"0", "-"}; }
UnrealizedProfit new_unrealized_profit() { return {"301", "0", "QDV"}; }
RealizedProfit new_realized_profit(std::string agld, std::string date) {
  return {"301", "0", "9", "QDV", std::move(agld), std::move(date)};
}
MaintenanceNew new_maintenance_new(std::string ptid) { return {"0", "1001", "0", std::move(ptid)}; }
QuerySettlementsRequest new_query_settlements_request(std::string peri) { return {"300", "0", std::move(peri)}; }

void write_members(const OrderResultRequest& r, nlohmann::json& o) {
  o["date"] = r.date;
  if (r.date1) o["date1"] = *r.date1;
  if (r.txse) o["txse"] = *r.txse;
  if (r.symbol) o["symb"] = *r.symbol;
  if (r.verb) o["_verb"] = *r.verb;
  if (r.market_type) o["lino"] = std::string(request_code(*r.market_type));
  o["_zero"] = r.zero;
}

void write_members(const OrderHistoryRequest& r, nlohmann::json& o) {
  o["date"] = r.date;
  if (r.date1) o["date1"] = *r.date1;
  o["_verb"] = r.verb;
  o["_zero"] = r.zero;
}

void write_members(const DealtHistoryRequest& r, nlohmann::json& o) {
  o["date"] = r.date;
  if (r.date1) o["date1"] = *r.date1;
  o["_zero"] = r.zero;
}

void write_members(const BatchOrderListRequest& r, nlohmann::json& o) {
  o["_oxtp"] = "120";
  o["date"] = r.date;
}

void write_members(const BatchOrderDetailRequest& r, nlohmann::json& o) {
  o["_oxtp"] = "100";
  o["date"] = r.date;
  o["txse"] = r.batch_seq_no;
}

void write_members(const MarginLoanQuota& r, nlohmann::json& o) {
  o["lino"] = r.lino;
  o["symb"] = r.symb;
  o["_mref"] = r.mref;
}

void write_members(const QuerySymbolQuote& r, nlohmann::json& o) {
  o["lino"] = r.lino;
  o["symb"] = r.symb;
  o["date"] = r.date;
}

void write_members(const QuerySymbolSnapshot& r, nlohmann::json& o) {
  o["domn"] = r.domn;
  o["peri"] = r.peri;
  o["date"] = r.date;
  o["lino"] = r.lino;
  o["mode"] = r.mode;
  o["comp"] = r.comp;
  o["ptid"] = r.ptid;
  o["file"] = r.file;
  o["revi"] = r.revi;
  o["jdst"] = r.jdst;
}

void write_members(const Inventory& r, nlohmann::json& o) {
  o["lino"] = r.lino;
  o["sess"] = r.sess;
  o["txcp"] = r.txcp;
}

void write_members(const BankRemain& r, nlohmann::json& o) {
  o["asac"] = r.asac;
  o["txcp"] = r.txcp;
}

void write_members(const UnrealizedProfit& r, nlohmann::json& o) {
  o["_oxtp"] = r.oxtp;
  o["asac"] = r.asac;
  o["txcp"] = r.txcp;
}

void write_members(const RealizedProfit& r, nlohmann::json& o) {
  o["_oxtp"] = r.oxtp;
  o["asac"] = r.asac;
  o["peri"] = r.peri;
  o["txcp"] = r.txcp;
  o["agld"] = r.date;
  o["date"] = r.date1;
}

void write_members(const MaintenanceNew& r, nlohmann::json& o) {
  o["mode"] = r.mode;
  o["txcp"] = r.txcp;
  o["asac"] = r.asac;
  o["ptid"] = r.ptid;
}

void write_members(const QuerySettlementsRequest& r, nlohmann::json& o) {
  o["_oxtp"] = r.oxtp;
  o["asac"] = r.asac;
  o["peri"] = r.peri;
}

std::string text_form(const OrderResultRequest& r) {
  return text::OneLine("OrderResultRequest")
      .text("date", r.date)
      .opt_text("date1", r.date1)
      .opt_text("txse", r.txse)
      .opt_text("symbol", r.symbol)
      .opt_text("verb", r.verb)
      .raw("market_type", r.market_type ? "Some(" + std::string(member_name(*r.market_type)) + ")" : "None")
      .integer("_zero", r.zero)
      .finish();
}

std::string text_form(const OrderHistoryRequest& r) {
  return text::OneLine("OrderHistoryRequest")
      .text("date", r.date)
      .opt_text("date1", r.date1)
      .integer("verb", r.verb)
      .integer("_zero", r.zero)
      .finish();
}

std::string text_form(const DealtHistoryRequest& r) {
  return text::OneLine("DealtHistoryRequest")
      .text("date", r.date)
      .opt_text("date1", r.date1)
      .integer("_zero", r.zero)
      .finish();
}

std::string text_form(const BatchOrderListRequest& r) {
  return text::OneLine("BatchOrderListRequest").raw("oxtp", "BatchOrderList").text("date", r.date).finish();
}

std::string text_form(const BatchOrderDetailRequest& r) {
  return text::OneLine("BatchOrderDetailRequest")
      .raw("oxtp", "BatchOrderDetail")
      .text("date", r.date)
      .text("batch_seq_no", r.batch_seq_no)
      .finish();
}

std::string text_form(const MarginLoanQuota& r) {
  return text::OneLine("MarginLoanQuota").text("lino", r.lino).text("symb", r.symb).text("_mref", r.mref).finish();
}

std::string text_form(const QuerySymbolQuote& r) {
  return text::OneLine("QuerySymbolQuote").text("lino", r.lino).text("symb", r.symb).text("date", r.date).finish();
}

std::string text_form(const QuerySymbolSnapshot& r) {
  return text::OneLine("QuerySymbolSnapshot")
      .text("domn", r.domn)
      .text("peri", r.peri)
      .text("date", r.date)
      .text("lino", r.lino)
      .text("mode", r.mode)
      .text("comp", r.comp)
      .text("ptid", r.ptid)
      .text("file", r.file)
      .text("revi", r.revi)
      .text("jdst", r.jdst)
      .finish();
}

std::string text_form(const Inventory& r) {
  return text::OneLine("Inventory").text("lino", r.lino).text("sess", r.sess).text("txcp", r.txcp).finish();
}

std::string text_form(const BankRemain& r) {
  return text::OneLine("BankRemain").text("asac", r.asac).text("txcp", r.txcp).finish();
}

std::string text_form(const UnrealizedProfit& r) {
  return text::OneLine("UnrealizedProfit").text("_oxtp", r.oxtp).text("asac", r.asac).text("txcp", r.txcp).finish();
}

std::string text_form(const RealizedProfit& r) {
  return text::OneLine("RealizedProfit")
      .text("_oxtp", r.oxtp)
      .text("asac", r.asac)
      .text("peri", r.peri)
      .text("txcp", r.txcp)
      .text("date", r.date)
      .text("date1", r.date1)
      .finish();
}

std::string text_form(const MaintenanceNew& r) {
  return text::OneLine("MaintenanceNew")
      .text("mode", r.mode)
      .text("txcp", r.txcp)
      .text("asac", r.asac)
      .text("ptid", r.ptid)
      .finish();
}

std::string text_form(const QuerySettlementsRequest& r) {
  return text::OneLine("QuerySettlementsRequest")
      .text("_oxtp", r.oxtp)
      .text("asac", r.asac)
      .text("peri", r.peri)
      .finish();
}

}  // namespace vorel::methods
