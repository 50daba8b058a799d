// The short account record held by settlement records: branch and account number.
#pragma once

#include <string>

#include "vorel/models/utils/text_form.hpp"

namespace vorel::models {

struct AccountRes {
  std::string branch_no;
  std::string account;
};

// AccountRes { branch_no: "6460", account: "1234567" }
inline std::string text_form(const AccountRes& a) {
  return text::OneLine("AccountRes").text("branch_no", a.branch_no).text("account", a.account).finish();
}

}  // namespace vorel::models
