// The stock holdings that `Accounting` returns: inventories with their odd-lot part, and the unrealized
// and realized gains and losses. All read-only.
#pragma once

#include "py_model/core_enums.hpp"
#include "py_runtime/record_class.hpp"
#include "vorel/models/stock/inventory.hpp"
#include "vorel/models/stock/realized.hpp"
#include "vorel/models/stock/unrealized.hpp"

namespace vorel::py {

template <>
struct RecordClass<models::stock::InventoryOdd> {
  static constexpr const char* name = "InventoryOdd";
  static constexpr const char* doc = "";
  static constexpr TextForm text_form = TextForm::None;
};

template <>
struct RecordClass<models::stock::Inventory> {
  static constexpr const char* name = "Inventory";
  static constexpr const char* doc = "";
  static constexpr TextForm text_form = TextForm::Debug;
};

template <>
struct RecordClass<models::stock::UnrealizedData> {
  static constexpr const char* name = "UnrealizedData";
  static constexpr const char* doc = "";
  static constexpr TextForm text_form = TextForm::Debug;
  // The attributes follow the array order of the wire, the text the record's own.
  static constexpr bool attributes_in_wire_order = true;
};

template <>
struct RecordClass<models::stock::Realized> {
  static constexpr const char* name = "Realized";
  static constexpr const char* doc = "";
  static constexpr TextForm text_form = TextForm::Debug;
};

template <>
struct RecordClass<models::stock::RealizedSummary> {
  static constexpr const char* name = "RealizedSummary";
  static constexpr const char* doc = "";
  static constexpr TextForm text_form = TextForm::Debug;
};

}  // namespace vorel::py
