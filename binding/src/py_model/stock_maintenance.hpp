// The margin maintenance of a stock account: its summary and its positions. All read-only.
#pragma once

#include "py_model/core_enums.hpp"
#include "py_runtime/record_class.hpp"
#include "vorel/models/stock/maintenance.hpp"

namespace vorel::py {

// The summary and the detail choose TextForm::None, as OrderDetail does, so they get no text form
// of their own.
template <>
struct RecordClass<models::stock::MaintenanceSummary> {
  static constexpr const char* name = "MaintenanceSummary";
  static constexpr const char* doc = "";
  static constexpr TextForm text_form = TextForm::None;
};

// Its Python name and empty docstring follow the same pattern as the summary's.
template <>
struct RecordClass<models::stock::MaintenanceDetail> {
  static constexpr const char* name = "MaintenanceDetail";
  static constexpr const char* doc = "";
  static constexpr TextForm text_form = TextForm::None;
};

// Only the container record chooses TextForm::Debug; it is the one of the three whose repr and str
// print the debug text.
template <>
struct RecordClass<models::stock::MaintenanceData> {
  static constexpr const char* name = "MaintenanceData";
  static constexpr const char* doc = "";
  static constexpr TextForm text_form = TextForm::Debug;
};

}  // namespace vorel::py
