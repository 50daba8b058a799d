#include "vorel/methods/condition/price_text.hpp"

namespace vorel::methods::condition {

bool price_text_ok(std::string_view s, bool at_most_two_places) {
  for (char c : s)
    if ((c < '0' || c > '9') && c != '.') return false;
  auto dot = s.find('.');
  if (at_most_two_places && dot != std::string_view::npos) {
    // the places up to a second point, if any (a second point fails below anyway)
    auto rest = s.substr(dot + 1);
    if (rest.substr(0, rest.find('.')).size() > 2) return false;
  }
  return s.find_first_of("0123456789") != std::string_view::npos && dot == s.rfind('.');
}

}  // namespace vorel::methods::condition
