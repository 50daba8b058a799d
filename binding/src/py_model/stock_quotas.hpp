// The bank balance, the margin and short-sale quota, the day-trade information and the symbol quote.
// All read-only.
#pragma once

#include "py_model/core_enums.hpp"
#include "py_runtime/record_class.hpp"
#include "vorel/models/stock/bank_remain.hpp"
#include "vorel/models/stock/margin_loan_quota.hpp"
#include "vorel/models/stock/stock_quote.hpp"

namespace vorel::py {

template <>
struct RecordClass<models::stock::BankRemain> {
  using R = models::stock::BankRemain;
  static constexpr TextForm text_form = TextForm::Debug;
  static constexpr const char* name = "BankRemain";
  static constexpr const char* doc = "";
  static constexpr OptionalStyle optional_style = OptionalStyle::Wrapped;
  static inline const Field<R> fields[] = {
      field<&R::branch_no>("branch_no"),
      field<&R::account>("account"),
      field<&R::currency>("currency"),
      field<&R::balance>("balance"),
      field<&R::available_balance>("available_balance"),
  };
};

template <>
struct RecordClass<models::stock::MarginShortQuota> {
  using R = models::stock::MarginShortQuota;
  static constexpr TextForm text_form = TextForm::Debug;
  static constexpr const char* name = "MarginShortQuota";
  static constexpr const char* doc = "";
  static constexpr OptionalStyle optional_style = OptionalStyle::Bare;
  static inline const Field<R> fields[] = {
      field<&R::stock_no>("stock_no"),
      field<&R::date>("date"),
      field<&R::shortsell_orig_quota>("shortsell_orig_quota"),
      field<&R::shortsell_tradable_quota>("shortsell_tradable_quota"),
      field<&R::margin_orig_quota>("margin_orig_quota"),
      field<&R::margin_tradable_quota>("margin_tradable_quota"),
      field<&R::margin_ratio>("margin_ratio"),
      field<&R::short_ratio>("short_ratio"),
  };
};

template <>
struct RecordClass<models::stock::DayTradeStockInfo> {
  using R = models::stock::DayTradeStockInfo;
  static constexpr TextForm text_form = TextForm::Debug;
  static constexpr const char* name = "DayTradeStockInfo";
  static constexpr const char* doc = "";
  static constexpr OptionalStyle optional_style = OptionalStyle::Bare;
  static inline const Field<R> fields[] = {
      field<&R::stock_no>("stock_no"),
      field<&R::date>("date"),
      field<&R::daytrade_orig_quota>("daytrade_orig_quota"),
      field<&R::daytrade_tradable_quota>("daytrade_tradable_quota"),
      field<&R::precollect_single>("precollect_single"),
      field<&R::precollect_accumulate>("precollect_accumulate"),
      field<&R::status>("status"),
      field<&R::disposition_status>("disposition_status"),
  };
};

template <>
struct RecordClass<models::stock::SymbolQuote> {
  using R = models::stock::SymbolQuote;
  static constexpr TextForm text_form = TextForm::Debug;
  static constexpr const char* name = "SymbolQuote";
  static constexpr const char* doc = "";
  static constexpr OptionalStyle optional_style = OptionalStyle::Bare;
  static inline const Field<R> fields[] = {
      field<&R::market>("market"),
      field<&R::symbol>("symbol"),
      field<&R::istib_or_psb>("istib_or_psb"),
      field<&R::market_type>("market_type"),
      field<&R::status>("status"),
      field<&R::reference_price>("reference_price"),
      field<&R::unit>("unit"),
      field<&R::update_time>("update_time"),
      field<&R::limitup_price>("limitup_price"),
      field<&R::limitdown_price>("limitdown_price"),
      field<&R::open_price>("open_price"),
      field<&R::high_price>("high_price"),
      field<&R::low_price>("low_price"),
      field<&R::last_price>("last_price"),
      field<&R::total_volume>("total_volume"),
      field<&R::total_transaction>("total_transaction"),
      field<&R::total_value>("total_value"),
      field<&R::last_size>("last_size"),
      field<&R::last_transaction>("last_transaction"),
      field<&R::last_value>("last_value"),
      field<&R::bid_price>("bid_price"),
      field<&R::bid_volume>("bid_volume"),
      field<&R::ask_price>("ask_price"),
      field<&R::ask_volume>("ask_volume"),
  };
};

}  // namespace vorel::py
