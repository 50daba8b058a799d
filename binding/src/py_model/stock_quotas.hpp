// The bank balance, the margin and short-sale quota, the day-trade information and the symbol quote.
// All read-only.
#pragma once

#include "py_model/core_enums.hpp"
#include "py_runtime/record_class.hpp"
#include "vorel/models/stock/bank_remain.hpp"
#include "vorel/models/stock/margin_loan_quota.hpp"
#include "vorel/models/stock/stock_quote.hpp"

namespace vorel::py {

// Each of these classes takes the core type's own name as its Python name, leaves the docstring
// empty and prints the debug text.
template <>
struct RecordClass<models::stock::BankRemain> {
  static constexpr const char* name = "BankRemain";
  static constexpr const char* doc = "";
  static constexpr TextForm text_form = TextForm::Debug;
};

// The class is named after the core type and not after its header, so Python code sees
// "MarginShortQuota".
template <>
struct RecordClass<models::stock::MarginShortQuota> {
  static constexpr const char* name = "MarginShortQuota";
  static constexpr const char* doc = "";
  static constexpr TextForm text_form = TextForm::Debug;
};

// The day-trade information is declared by one of the headers included above; nothing here
// converts it beyond the shared record machinery.
template <>
struct RecordClass<models::stock::DayTradeStockInfo> {
  static constexpr const char* name = "DayTradeStockInfo";
  static constexpr const char* doc = "";
  static constexpr TextForm text_form = TextForm::Debug;
};

// Read-only like the other three: no setting flag and no constructor, so Python code only receives
// these objects.
template <>
struct RecordClass<models::stock::SymbolQuote> {
  static constexpr const char* name = "SymbolQuote";
  static constexpr const char* doc = "";
  static constexpr TextForm text_form = TextForm::Debug;
};

}  // namespace vorel::py
