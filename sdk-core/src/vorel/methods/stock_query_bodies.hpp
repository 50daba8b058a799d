// Request bodies of the stock queries, the symbol look-ups and the stock account queries. Each one
// travels as the data of a Command: `write_members` adds its members to the envelope's object and
// `text_form` shows it in the trace lines.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "vorel/types/trading_enums.hpp"

namespace vorel::methods {

// Today's and earlier orders; "_verb" is a text here.
struct OrderResultRequest {
  std::string date;
  std::optional<std::string> date1;
  std::optional<std::string> txse;
  std::optional<std::string> symbol;
  std::optional<std::string> verb;
  std::optional<MarketType> market_type;
};

// The order history: "_verb" is a number here.
struct OrderHistoryRequest {
  std::string date;
  std::optional<std::string> date1;
};

// The stock fill history.
struct DealtHistoryRequest {
  std::string date;
  std::optional<std::string> date1;
};

// Batches sent today.
struct BatchOrderListRequest {
  std::string date;
};

// The orders of one batch, with the batch's date as it was listed.
struct BatchOrderDetailRequest {
  std::string date;
  std::string batch_seq_no;
};

struct MarginLoanQuota {
  std::string symb;
};

struct QuerySymbolQuote {
  std::string lino;
  std::string symb;
  std::string date;
};

// Written without account and header: its "comp" and "ptid" are fixed values of its own.
struct QuerySymbolSnapshot {
  std::string date, lino, revi;
};

// Account query bodies, their fixed codes named in their tables; distinct from the result records of
// the same names.
struct Inventory {};
struct BankRemain {};
struct UnrealizedProfit {};
// "date" is sent as "agld", and "date1" as "date".
struct RealizedProfit {
  std::string date;
  std::string date1;
};
struct MaintenanceNew {
  std::string ptid;
};
struct QuerySettlementsRequest {
  std::string peri;
};

// "lino" of the quote and snapshot: Common "0", Fixing "30", IntradayOdd "20"; the other boards have
// no quotes here.
std::optional<std::string> symbol_market_code(std::optional<MarketType> market_type);
// ",[0,3]@JSON" for Stock, EtfAndEtn; ",[]@JSON" for none.
std::string stock_type_list(const std::vector<StockType>& stock_types);

OrderResultRequest new_order_result_request(std::string date, bool with_detail);
MarginLoanQuota new_margin_loan_quota(std::string symbol);
QuerySymbolQuote new_query_symbol_quote(std::string symbol, std::string market_code, std::string today_utc);
QuerySymbolSnapshot new_query_symbol_snapshot(std::string market_code, std::string revi, std::string today_utc);
Inventory new_inventory();
BankRemain new_bank_remain();
UnrealizedProfit new_unrealized_profit();
RealizedProfit new_realized_profit(std::string agld, std::string date);
MaintenanceNew new_maintenance_new(std::string ptid);
QuerySettlementsRequest new_query_settlements_request(std::string peri);

void write_members(const OrderResultRequest& r, nlohmann::json& o);
void write_members(const OrderHistoryRequest& r, nlohmann::json& o);
void write_members(const DealtHistoryRequest& r, nlohmann::json& o);
void write_members(const BatchOrderListRequest& r, nlohmann::json& o);
void write_members(const BatchOrderDetailRequest& r, nlohmann::json& o);
void write_members(const MarginLoanQuota& r, nlohmann::json& o);
void write_members(const QuerySymbolQuote& r, nlohmann::json& o);
void write_members(const QuerySymbolSnapshot& r, nlohmann::json& o);
void write_members(const Inventory& r, nlohmann::json& o);
void write_members(const BankRemain& r, nlohmann::json& o);
void write_members(const UnrealizedProfit& r, nlohmann::json& o);
void write_members(const RealizedProfit& r, nlohmann::json& o);
void write_members(const MaintenanceNew& r, nlohmann::json& o);
void write_members(const QuerySettlementsRequest& r, nlohmann::json& o);

std::string text_form(const OrderResultRequest& r);
std::string text_form(const OrderHistoryRequest& r);
std::string text_form(const DealtHistoryRequest& r);
std::string text_form(const BatchOrderListRequest& r);
std::string text_form(const BatchOrderDetailRequest& r);
std::string text_form(const MarginLoanQuota& r);
std::string text_form(const QuerySymbolQuote& r);
std::string text_form(const QuerySymbolSnapshot& r);
std::string text_form(const Inventory& r);
std::string text_form(const BankRemain& r);
std::string text_form(const UnrealizedProfit& r);
std::string text_form(const RealizedProfit& r);
std::string text_form(const MaintenanceNew& r);
std::string text_form(const QuerySettlementsRequest& r);

}  // namespace vorel::methods
