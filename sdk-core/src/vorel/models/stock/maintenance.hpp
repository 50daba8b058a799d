// Margin maintenance: the account's summary and its detail rows, both read straight from the gateway's
// keys.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "util/error.hpp"
#include "vorel/models/utils/enum_readers.hpp"
#include "vorel/models/utils/json_reader.hpp"
#include "vorel/models/utils/record.hpp"
#include "vorel/types/trading_enums.hpp"

namespace vorel::models::stock {

// Read from the top level of the maintenance body, not from a nested object. The six wire keys in
// its description are the ones the maintenance parser checks to decide whether a summary was sent
// at all. A key added here must also be added to that check, or a body holding only the new key
// keeps the all-zero summary.
struct MaintenanceSummary {
  std::int64_t margin_value = 0;
  std::int64_t shortsell_value = 0;
  // The only two summary members that can hold no value; the other four start at 0.
  std::optional<std::int64_t> shortsell_margin;
  std::optional<std::int64_t> collateral;
  std::int64_t margin_loan_amt = 0;
  double maintenance_ratio = 0;
};

constexpr auto description(wire::Tag<MaintenanceSummary>) {
  using R = MaintenanceSummary;
  using rec::member;
  return rec::describe<R>(
      "MaintenanceSummary", member<&R::margin_value>("margin_value", "dbor"),
      member<&R::shortsell_value>("shortsell_value", "cror"), member<&R::shortsell_margin>("shortsell_margin", "dbpr"),
      member<&R::collateral>("collateral", "dbba"), member<&R::margin_loan_amt>("margin_loan_amt", "crpr"),
      member<&R::maintenance_ratio>("maintenance_ratio", "scrn"));
}

// One row of the list at "/XPXFSINSS/XPXFSINSS". It shares "dbpr", "dbba" and "crpr" with the
// summary, but its collateral is a double where the summary's is an integer, and its maintenance
// ratio comes from "m2tp" rather than "scrn".
struct MaintenanceDetail {
  std::string stock_no;
  std::string order_no;
  std::optional<OrderType> order_type;
  std::optional<std::int64_t> quantity;
  std::optional<double> price;
  std::optional<double> cost_price;
  std::optional<std::int64_t> shortsell_margin;
  std::optional<double> collateral;
  std::optional<std::int64_t> margin_loan_amt;
  std::optional<double> maintenance_ratio;
  std::optional<double> collateral_interest;
  std::optional<double> margin_interest;
  std::optional<double> shortsell_interest;
};

constexpr auto description(wire::Tag<MaintenanceDetail>) {
  using R = MaintenanceDetail;
  using rec::member;
  // order_type is the only member here marked Presence::Required, and the only one read through a
  // named reader, parse_opt_order_type.
  return rec::describe<R>(
      "MaintenanceDetail", member<&R::stock_no>("stock_no", "symb"), member<&R::order_no>("order_no", "cixx"),
      member<&R::order_type, parse_opt_order_type>("order_type", "txtr", wire::Presence::Required),
      member<&R::quantity>("quantity", "txsh"), member<&R::price>("price", "m2mp"),
      member<&R::cost_price>("cost_price", "txpr"), member<&R::shortsell_margin>("shortsell_margin", "dbpr"),
      member<&R::collateral>("collateral", "dbba"), member<&R::margin_loan_amt>("margin_loan_amt", "crpr"),
      member<&R::maintenance_ratio>("maintenance_ratio", "m2tp"),
      member<&R::collateral_interest>("collateral_interest", "dbtx"),
      member<&R::margin_interest>("margin_interest", "crif"),
      member<&R::shortsell_interest>("shortsell_interest", "dbif"));
}

// Holds the "XPXFIAST" value undecoded; the maintenance parser takes that value as its optional
// body and fails with EmptyTargetResponseError when it is absent.
struct MaintenanceNewResponse {
  std::optional<nlohmann::json> xpxfiast;
};

constexpr auto wire_record(wire::Tag<MaintenanceNewResponse>) {
  using R = MaintenanceNewResponse;
  return wire::record<R>("MaintenanceNewResponse", wire::field<&R::xpxfiast>("XPXFIAST"));
}

// branch_no is the integer "comp" rewritten as decimal text, so 12 gives "12"; a "comp" that is no
// integer fails with MaintenanceDataFormatError instead of falling back to the queried branch.
struct MaintenanceData {
  std::string date;
  std::string branch_no;
  std::string account;
  MaintenanceSummary maintenance_summary;
  std::vector<MaintenanceDetail> maintenance_detail;
};

constexpr auto description(wire::Tag<MaintenanceData>) {
  using R = MaintenanceData;
  using rec::member;
  // Public names only, with no wire keys: this record is filled member by member by the parser
  // rather than read by key, and the description serves its text form.
  return rec::describe<R>("MaintenanceData", member<&R::date>("date"), member<&R::branch_no>("branch_no"),
                          member<&R::account>("account"), member<&R::maintenance_summary>("maintenance_summary"),
                          member<&R::maintenance_detail>("maintenance_detail"));
}

// Reads the account body "XPXFIAST". The queried account's number and branch stand in for missing
// "ptid" and "comp"; a missing "scvd" is today's local date as YYYYMMDD. A body without any summary key
// (or an empty one) has the all-zero summary; summary keys that do not decode are ResponseParseError.
Result<MaintenanceData> parse_maintenance_response(const std::optional<nlohmann::json>& body,
                                                   std::string default_account, std::string default_branch);

std::string text_form(const MaintenanceData& data);

}  // namespace vorel::models::stock
