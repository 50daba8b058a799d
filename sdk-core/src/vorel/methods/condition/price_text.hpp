// The shape a user's price text must have: digits and points only, reading as one decimal number
// ("5." and ".5" pass; "", "." and "1.2.3" do not), and, where asked, at most two places.
#pragma once

#include <string_view>

namespace vorel::methods::condition {

bool price_text_ok(std::string_view price, bool at_most_two_places);

}  // namespace vorel::methods::condition
