// Margin maintenance: the account's summary and its detail rows, both read straight from the gateway's
// keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/error.hpp"
#include "vorel/models/utils/enum_readers.hpp"
#include "vorel/models/utils/json_reader.hpp"
#include "vorel/types/trading_enums.hpp"

namespace vorel::models::stock {

struct MaintenanceSummary {
  std::int64_t margin_value = 0;
  std::int64_t shortsell_value = 0;
  std::optional<std::int64_t> shortsell_margin;
  std::optional<std::int64_t> collateral;
  std::int64_t margin_loan_amt = 0;
  double maintenance_ratio = 0;
};

constexpr auto wire_record(wire::Tag<MaintenanceSummary>) {
  using R = MaintenanceSummary;
  using wire::field;
  return wire::record<R>("MaintenanceSummary", field<&R::margin_value>("dbor"), field<&R::shortsell_value>("cror"),
                         field<&R::shortsell_margin>("dbpr"), field<&R::collateral>("dbba"),
                         field<&R::margin_loan_amt>("crpr"), field<&R::maintenance_ratio>("scrn"));
}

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

constexpr auto wire_record(wire::Tag<MaintenanceDetail>) {
  using R = MaintenanceDetail;
  using wire::field;
  return wire::record<R>(
      "MaintenanceDetail", field<&R::stock_no>("symb"), field<&R::order_no>("cixx"),
      // The key must be there even though null reads as no order type.
      field<&R::order_type, parse_opt_order_type>("txtr", wire::Presence::Required), field<&R::quantity>("txsh"),
      field<&R::price>("m2mp"), field<&R::cost_price>("txpr"), field<&R::shortsell_margin>("dbpr"),
      field<&R::collateral>("dbba"), field<&R::margin_loan_amt>("crpr"), field<&R::maintenance_ratio>("m2tp"),
      field<&R::collateral_interest>("dbtx"), field<&R::margin_interest>("crif"),
      field<&R::shortsell_interest>("dbif"));
}

struct MaintenanceNewResponse {
  std::optional<nlohmann::json> xpxfiast;
};

constexpr auto wire_record(wire::Tag<MaintenanceNewResponse>) {
  using R = MaintenanceNewResponse;
  return wire::record<R>("MaintenanceNewResponse", wire::field<&R::xpxfiast>("XPXFIAST"));
}

struct MaintenanceData {
  std::string date;
  std::string branch_no;
  std::string account;
  MaintenanceSummary maintenance_summary;
  std::vector<MaintenanceDetail> maintenance_detail;
};

// Reads the account body "XPXFIAST". The queried account's number and branch stand in for missing
// "ptid" and "comp"; a missing "scvd" is today's local date as YYYYMMDD. A body without any summary key
// (or an empty one) has the all-zero summary; summary keys that do not decode are ResponseParseError.
Result<MaintenanceData> parse_maintenance_response(const std::optional<nlohmann::json>& body,
                                                   std::string default_account, std::string default_branch);

std::string text_form(const MaintenanceData& data);

}  // namespace vorel::models::stock
