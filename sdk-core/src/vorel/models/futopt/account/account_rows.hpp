// The step that every futures/options account reply parser shares: find the list of rows by JSON
// pointer and read it row by row into public records, all or nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/error.hpp"
#include "vorel/models/stock/reply.hpp"
#include "vorel/models/utils/json_reader.hpp"

namespace vorel::models::futopt {

// A decoding text as the error the account queries report.
inline SdkError account_decode_error(const Error& e) {
  return SdkError::with_err(SdkError::Kind::OtherError, e.text());
}

// The rows at `pointer`: nullptr when the member is missing or null (the gateway found nothing);
// a present value that is not a list is a decoding error, never "nothing found".
Result<const nlohmann::json*> account_rows_at(const nlohmann::json& body, std::string_view pointer);

// Reads every row with `read_row` (a function from one JSON row to Result<Record>). Nothing at the
// pointer is EmptyTargetResponseError; the first row that fails drops the whole list with its error.
template <class Record, class ReadRow>
Result<std::vector<Record>> read_account_rows(const nlohmann::json& body, std::string_view pointer,
                                              ReadRow&& read_row) {
  auto rows = account_rows_at(body, pointer);
  if (!rows) return std::move(rows).error();
  if (*rows == nullptr) return SdkError::of(SdkError::Kind::EmptyTargetResponseError);
  std::vector<Record> out;
  out.reserve((*rows)->size());
  for (const auto& row : **rows) {
    Result<Record> record = read_row(row);
    if (!record) return std::move(record).error();
    out.push_back(std::move(record).value());
  }
  return out;
}

// The usual row step: decode the wire record, then convert it.
template <wire::WireRecord Inner, class Convert>
auto read_and_convert(const nlohmann::json& row, Convert&& convert)
    -> Result<decltype(convert(std::declval<Inner>()))> {
  auto inner = wire::read_record<Inner>(row);
  if (!inner) return account_decode_error(inner.error());
  return convert(std::move(inner).value());
}

// Subtraction of two amounts of which either may be absent (counting as 0).
inline double amount_minus(const std::optional<double>& a, const std::optional<double>& b) {
  return a.value_or(0.0) - b.value_or(0.0);
}

}  // namespace vorel::models::futopt
