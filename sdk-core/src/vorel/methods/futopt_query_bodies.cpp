#include "vorel/methods/futopt_query_bodies.hpp"

#include "vorel/methods/futopt_contract_keys.hpp"
#include "vorel/models/utils/text_form.hpp"
#include "vorel/types/enum_info.hpp"

namespace vorel::methods::futopt {
namespace {

std::string code(auto member) { return std::string(request_code(member)); }

template <class E>
std::string optional_member(const std::optional<E>& v) {
  return v ? "Some(" + std::string(member_name(*v)) + ")" : "None";
}

std::string optional_integer(const std::optional<std::int64_t>& v) {
  return v ? "Some(" + std::to_string(*v) + ")" : "None";
}

std::string optional_list(const std::optional<std::vector<std::int64_t>>& v) {
  if (!v) return "None";
  std::string out = "Some([";
  for (std::size_t i = 0; i < v->size(); ++i) out += (i ? ", " : "") + std::to_string((*v)[i]);
  return out + "])";
}

}  // namespace

EquityRequest new_equity_request() { return {"200", "0", "1"}; }

InventoryRequest new_inventory_request(std::string date, std::optional<std::string> date1) {
  return {std::move(date), std::move(date1), "9", 3, "31"};
}

void write_members(const FutOptOrderResultRequest& r, nlohmann::json& o) {
  if (r.date) o["date"] = *r.date;
  if (r.date1) o["date1"] = *r.date1;
  if (r.txse) o["txse"] = *r.txse;
  if (r.symbol) o["symb"] = *r.symbol;
  if (r.verb) o["_verb"] = *r.verb;
  if (r.market_type) o["lino"] = code(*r.market_type);
  // The list form, when given, is what the gateway gets.
  if (r.market_type2) o["lino"] = *r.market_type2;
  o["_zero"] = r.zero;
}

void write_members(const DealtHistoryRequest& r, nlohmann::json& o) {
  o["lino"] = code(r.market_type);
  o["date"] = r.date;
  if (r.date1) o["date1"] = *r.date1;
  o["_zero"] = r.zero;
}

void write_members(const EquityRequest& r, nlohmann::json& o) {
  o["qcategory"] = r.qcategory;
  o["bkma"] = r.bkma;
  o["qlookup"] = r.qlookup;
}

void write_members(const InventoryRequest& r, nlohmann::json& o) {
  o["date"] = r.date;
  if (r.date1) o["date1"] = *r.date1;
  o["qcategory"] = r.qcategory;
  o["dwel"] = r.dwel;
  o["qlookup"] = r.qlookup;
}

void write_members(const SinglePositionRequest& r, nlohmann::json& o) {
  o["qcategory"] = r.qcategory;
  o["lino"] = r.lino;
  o["polt"] = r.polt;
  o["polt1"] = r.polt1;
  o["dwel"] = r.dwel;
  o["qlookup"] = r.qlookup;
}

void write_members(const HybridPositionRequest& r, nlohmann::json& o) { o["qcategory"] = r.qcategory; }

void write_members(const FutOptItems& r, nlohmann::json& o) {
  o["lino"] = code(r.market_type);
  o["mark"] = r.mark;
}

void write_members(const EstimateMarginRequest& r, nlohmann::json& o) {
  o["_oxtp"] = code(r.oxtp);
  write_contract_keys(r, "", o);
}

std::string text_form(const FutOptOrderResultRequest& r) {
  return text::OneLine("FutOptOrderResultRequest")
      .opt_text("date", r.date)
      .opt_text("date1", r.date1)
      .opt_text("txse", r.txse)
      .opt_text("symbol", r.symbol)
      .opt_text("verb", r.verb)
      .raw("market_type", optional_member(r.market_type))
      .raw("market_type2", optional_list(r.market_type2))
      .integer("_zero", r.zero)
      .finish();
}

std::string text_form(const DealtHistoryRequest& r) {
  return text::OneLine("DealtHistoryRequest")
      .member("market_type", r.market_type)
      .text("date", r.date)
      .opt_text("date1", r.date1)
      .integer("_zero", r.zero)
      .finish();
}

std::string text_form(const EquityRequest& r) {
  return text::OneLine("EquityRequest")
      .text("qcategory", r.qcategory)
      .text("bkma", r.bkma)
      .text("qlookup", r.qlookup)
      .finish();
}

std::string text_form(const InventoryRequest& r) {
  return text::OneLine("InventoryRequest")
      .text("date", r.date)
      .opt_text("date1", r.date1)
      .text("qcategory", r.qcategory)
      .integer("dwel", r.dwel)
      .text("qlookup", r.qlookup)
      .finish();
}

std::string text_form(const SinglePositionRequest& r) {
  return text::OneLine("SinglePositionRequest")
      .text("qcategory", r.qcategory)
      .integer("lino", r.lino)
      .integer("polt", r.polt)
      .integer("polt1", r.polt1)
      .integer("dwel", r.dwel)
      .integer("qlookup", r.qlookup)
      .finish();
}

std::string text_form(const HybridPositionRequest& r) {
  return text::OneLine("HybridPositionRequest").text("qcategory", r.qcategory).finish();
}

std::string text_form(const FutOptItems& r) {
  return text::OneLine("FutOptItems").member("market_type", r.market_type).text("mark", r.mark).finish();
}

std::string text_form(const EstimateMarginRequest& r) {
  return text::OneLine("EstimateMarginRequest")
      .member("oxtp", r.oxtp)
      .member("market_type", r.market_type)
      .member("buy_sell", r.buy_sell)
      .text("symbol", r.symbol)
      .text("market", r.market)
      .text("expired_date", r.expired_date)
      .raw("lot", optional_integer(r.lot))
      .raw("call_put", optional_member(r.call_put))
      .opt_text("exercise_price", r.exercise_price)
      .opt_text("second_symbol", r.second_symbol)
      .raw("second_call_put", optional_member(r.second_call_put))
      .opt_text("second_exercise_price", r.second_exercise_price)
      .opt_text("second_expired_date", r.second_expired_date)
      .raw("second_buy_sell", optional_member(r.second_buy_sell))
      .finish();
}

}  // namespace vorel::methods::futopt
