// The futures/options account records: margin equity, single and hybrid positions with their legs,
// closed positions. Read-only; Equity prints as JSON, the others as their multi-line text.
#pragma once

#include "py_model/core_enums.hpp"
#include "py_runtime/record_class.hpp"
#include "vorel/models/futopt/account/close_record.hpp"
#include "vorel/models/futopt/account/equity.hpp"
#include "vorel/models/futopt/account/hybrid_position.hpp"
#include "vorel/models/futopt/account/position.hpp"

namespace vorel::py {

// Custom text form with two hooks: str() goes through equity_json_text and repr() through
// equity_repr_text, so the two forms can differ. The other records here declare only text_form and
// so have one text form.
template <>
struct RecordClass<models::futopt::Equity> {
  static constexpr const char* name = "Equity";
  static constexpr const char* doc = "";
  static constexpr TextForm text_form = TextForm::Custom;
  static std::string text(const models::futopt::Equity& e) { return models::futopt::equity_json_text(e); }
  static std::string repr_text(const models::futopt::Equity& e) { return models::futopt::equity_repr_text(e); }
};

// Debug text form, no settable flag, no docs and no constructor. Python only reads these objects
// as query results, and calling the class raises "No constructor defined".
template <>
struct RecordClass<models::futopt::Position> {
  static constexpr const char* name = "Position";
  static constexpr const char* doc = "";
  static constexpr TextForm text_form = TextForm::Debug;
};

template <>
struct RecordClass<models::futopt::SpreadPosition> {
  static constexpr const char* name = "SpreadPosition";
  static constexpr const char* doc = "";
  static constexpr TextForm text_form = TextForm::None;  // printed only inside a HybridPosition
};

template <>
struct RecordClass<models::futopt::HybridPosition> {
  static constexpr const char* name = "HybridPosition";
  static constexpr const char* doc = "";
  static constexpr TextForm text_form = TextForm::Debug;
};

// Same shape as Position. Its text comes from the record's description, with nothing added here.
template <>
struct RecordClass<models::futopt::CloseRecord> {
  static constexpr const char* name = "CloseRecord";
  static constexpr const char* doc = "";
  static constexpr TextForm text_form = TextForm::Debug;
};

}  // namespace vorel::py
