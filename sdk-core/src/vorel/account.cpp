#include "vorel/account.hpp"

#include "vorel/models/utils/text_form.hpp"

namespace vorel {

std::string text_form(const Account& a) {
  return "Account { branch_no: " + text::quoted(a.branch_no) + ", account: " + text::quoted(a.account) +
         ", account_type: " + text::quoted(a.account_type) + ", name: " + text::quoted(a.name) + " }";
}

}  // namespace vorel
