// A trading account of the logged-in person.
#pragma once

#include <string>

namespace vorel {

struct Account {
  std::string name;
  std::string branch_no;
  std::string account;
  std::string account_type;  // "stock" or "futopt"
};

// Account { branch_no: "...", account: "...", account_type: "...", name: "..." }
std::string text_form(const Account& a);

}  // namespace vorel
