// The short account record held by settlement records: branch and account number.
#pragma once

#include <string>

#include "vorel/models/utils/record.hpp"

namespace vorel::models {

struct AccountRes {
  std::string branch_no;
  std::string account;
};

constexpr auto description(wire::Tag<AccountRes>) {
  using R = AccountRes;
  return rec::describe<R>("AccountRes", rec::member<&R::branch_no>("branch_no"), rec::member<&R::account>("account"));
}

// AccountRes { branch_no: "6460", account: "1234567" }
inline std::string text_form(const AccountRes& a) { return rec::line_text(a); }

}  // namespace vorel::models
