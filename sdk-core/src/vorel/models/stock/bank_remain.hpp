// The bank balance of an account in TWD, read straight from the gateway's balance rows.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "util/error.hpp"
#include "vorel/models/utils/field_readers.hpp"
#include "vorel/models/utils/json_reader.hpp"
#include "vorel/models/utils/record.hpp"

namespace vorel::models::stock {

struct BankRemain {
  std::string branch_no;
  std::string account;
  std::string currency;
  std::int64_t balance = 0;
  std::int64_t available_balance = 0;
};

constexpr auto description(wire::Tag<BankRemain>) {
  using R = BankRemain;
  using rec::member;
  return rec::describe<R>("BankRemain", member<&R::branch_no, number_to_text>("branch_no", "comp"),
                          member<&R::account>("account", "sett"), member<&R::currency>("currency", "curr"),
                          member<&R::balance>("balance", "dbor"),
                          member<&R::available_balance>("available_balance", "dbpr"));
}

// The first "TWD" row at "/XBBASLDRS/XBBASLDRS/0/XBBASLDRS/XBBASLDRS". Every TWD row is decoded; a row
// that cannot be read is OtherError, no TWD row at all EmptyTargetResponseError.
Result<BankRemain> parse_bank_remain_response(const nlohmann::json& reply);

std::string text_form(const BankRemain& balance);

}  // namespace vorel::models::stock
