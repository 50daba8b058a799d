// A trading account of the logged-in person, as the logins return it and every account-bound
// operation takes it. Written in requests as "comp" (branch) and "sett" (account).
#pragma once

#include <string>

#include "vorel/models/utils/field_readers.hpp"
#include "vorel/models/utils/record.hpp"

namespace vorel {

struct Account {
  std::string branch_no;
  std::string account;
  std::string account_type;  // "stock" or "futopt"
  std::string name;          // the account holder's name

  bool operator==(const Account&) const = default;
};

// The log lines' order; the Python class prints the name first. The keys are those of the login
// reply's account rows (models/auth/login_reply.hpp), the only place an account is read from.
constexpr auto description(wire::Tag<Account>) {
  using R = Account;
  using rec::member;
  return rec::describe<R>("Account", member<&R::branch_no, models::number_to_text>("branch_no", "comp"),
                          member<&R::account>("account", "ptid"), member<&R::account_type>("account_type"),
                          member<&R::name>("name", "name"));
}

// Account { branch_no: "...", account: "...", account_type: "...", name: "..." }
inline std::string text_form(const Account& a) { return rec::line_text(a); }

}  // namespace vorel
