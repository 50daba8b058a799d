// What the futures/options account replies share: where their rows are and what a missing or broken
// list answers, and the arithmetic of amounts that may be absent.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "vorel/models/utils/reply_reader.hpp"

namespace vorel::models::futopt {

// Read by read_account_rows: nothing at `pointer`, or a value there that is not a list (null included),
// is EmptyTargetResponseError; a row that cannot be read is OtherError with the decoding text, and drops
// the whole list.
constexpr rec::Reply account_rows_reply(std::string_view pointer) {
  return rec::Reply{.pointer = pointer, .fault = rec::Fault::Other};
}

// The generic reader, with a null list counting as no list (the gateway's way of saying "nothing") even
// where another value that is not a list is a decoding fault.
template <class T, class F>
Result<std::vector<T>> read_account_rows(const nlohmann::json& body, const rec::Reply& how, F&& one) {
  if (const nlohmann::json* rows = rec::value_at(body, how.pointer); rows && rows->is_null())
    return rec::missing_error(how.missing);
  return rec::read_reply_rows<T>(body, how, std::forward<F>(one));
}

// Subtraction of two amounts of which either may be absent (counting as 0).
inline double amount_minus(const std::optional<double>& a, const std::optional<double>& b) {
  return a.value_or(0.0) - b.value_or(0.0);
}

}  // namespace vorel::models::futopt
