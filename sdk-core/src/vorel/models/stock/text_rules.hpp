// Text rules of the stock requests: the price text the user typed. The user-defined text's rules are
// in util/text.hpp.
#pragma once

#include <string_view>

namespace vorel::models::stock {

// A price as the user may write it: ASCII digits and one point, at most two digits after the point.
bool is_valid_price_text(std::string_view text);

}  // namespace vorel::models::stock
