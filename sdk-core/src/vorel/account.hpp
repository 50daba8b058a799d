// The one-line text form of a trading account, for log lines.
#pragma once

#include <string>

#include "vorel/models/account.hpp"

namespace vorel {

// Account { branch_no: "...", account: "...", account_type: "...", name: "..." }
std::string text_form(const Account& a);

}  // namespace vorel
