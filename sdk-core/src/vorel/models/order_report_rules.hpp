// The rules that turn an order report's wire codes into its public members, the same for stock and
// futures/options reports: the status, the pre-order flag, the last time, the error message, the
// amounts of a type-50 change, and the change history wrapped under "XBFTXSTTS".
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "util/error.hpp"
#include "vorel/models/utils/json_reader.hpp"

namespace vorel::models::order_report {

// A report: status from "ttst" (every kind of failure, 4, 14, 24, ..., reads as the plain failure 4),
// else "txst"; a pre-order while "txst" is 0; the last time from "tttm", else "txtm"; the error message
// from "txec", else "ttec".
template <class W>
void apply_rules(W& w) {
  w.status = w.ttst ? std::optional<std::int32_t>(*w.ttst % 10 == 4 ? 4 : *w.ttst) : w.txst;
  w.is_pre_order = w.txst == 0;
  if (w.tttm) {
    w.last_time = std::move(*w.tttm);
  } else if (w.txtm) {
    w.last_time = std::move(*w.txtm);
  }
  w.error_message = w.txec ? std::move(w.txec) : std::move(w.ttec);
}

// A history row: "ttor"/"ttra" are prices, or with function type 50 amounts that become prices per
// share or lot (the counts `Before` and `After`), "ttra" then also the filled money.
template <auto Before, auto After, class W>
void apply_detail_rules(W& w) {
  if (w.function_type == 50) {
    if (w.ttor) w.before_price = *w.ttor / (w.*Before ? static_cast<double>(*(w.*Before)) : 1.0);
    if (w.ttra) w.after_price = *w.ttra / (w.*After ? static_cast<double>(*(w.*After)) : 1.0);
    w.filled_money = w.ttra;
  } else {
    w.before_price = w.ttor;
    w.after_price = w.ttra;
  }
}

// "XBFTXSTTS": null, {} and an inner null give no list; anything else must decode as the wrapper, each
// row finished into its public form.
template <class Wrapper, class Detail>
Status read_history(const nlohmann::json& v, std::optional<std::vector<Detail>>& out) {
  out.reset();
  if (v.is_null()) return {};
  auto wrapper = wire::read_record<Wrapper>(v);
  if (!wrapper) return std::move(wrapper).error();
  if (!wrapper->xbftxstts) return {};
  std::vector<Detail> rows;
  rows.reserve(wrapper->xbftxstts->size());
  for (auto& row : *wrapper->xbftxstts) {
    row.finish();
    rows.push_back(std::move(static_cast<Detail&>(row)));
  }
  out = std::move(rows);
  return {};
}

}  // namespace vorel::models::order_report
