// The bank balance of an account in TWD, read straight from the gateway's balance rows.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "util/error.hpp"
#include "vorel/models/utils/field_readers.hpp"
#include "vorel/models/utils/json_reader.hpp"

namespace vorel::models::stock {

struct BankRemain {
  std::string branch_no;
  std::string account;
  std::string currency;
  std::int64_t balance = 0;
  std::int64_t available_balance = 0;
};

constexpr auto wire_record(wire::Tag<BankRemain>) {
  using R = BankRemain;
  using wire::field;
  return wire::record<R>("BankRemain", field<&R::branch_no, number_to_text>("comp"), field<&R::account>("sett"),
                         field<&R::currency>("curr"), field<&R::balance>("dbor"),
                         field<&R::available_balance>("dbpr"));
}

// The first "TWD" row at "/XBBASLDRS/XBBASLDRS/0/XBBASLDRS/XBBASLDRS". Every TWD row is decoded; a row
// that cannot be read is OtherError, no TWD row at all EmptyTargetResponseError.
Result<BankRemain> parse_bank_remain_response(const nlohmann::json& reply);

std::string text_form(const BankRemain& balance);

}  // namespace vorel::models::stock
