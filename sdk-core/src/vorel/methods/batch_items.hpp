// What every batch body shares: item keys carry the item's position (lino1, lino2, ...), and the trace
// line shows the items as a one-line list.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vorel::methods {

inline std::string item_key(const char* name, std::size_t position) { return name + std::to_string(position); }

template <class T, class F>
std::string items_text(const std::vector<T>& items, F&& one) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", ";
    out += one(items[i]);
  }
  return out + "]";
}

}  // namespace vorel::methods
