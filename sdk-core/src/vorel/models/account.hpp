// A trading account of the logged-in person, as the logins return it and every account-bound
// operation takes it. Written in requests as "comp" (branch) and "sett" (account).
#pragma once

#include <string>

namespace vorel {

struct Account {
  std::string branch_no;
  std::string account;
  std::string account_type;  // "stock" or "futopt"
  std::string name;          // the account holder's name

  bool operator==(const Account&) const = default;
};

}  // namespace vorel
