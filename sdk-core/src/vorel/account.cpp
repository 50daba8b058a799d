/*
 * Gives an account its one-line text through rec::line_text.
 */
#include "vorel/account.hpp"

namespace vorel {

std::string text_form(const Account& a) { return rec::line_text(a); }

}  // namespace vorel
