/*
 * Resolves a JSON Pointer against a parsed value without throwing. value_at walks one token at a
 * time, unescaping each with unescape and, for arrays, accepting only plain decimal indices via
 * plain_index. Any step that does not match yields nullptr, not an error. The result points into
 * root.
 */
#include "vorel/models/stock/reply.hpp"

#include <cstddef>
#include <string>

namespace vorel::models::stock {
namespace {

// "0" or digits without a leading zero; "-" (the element after the last) finds nothing here.
bool plain_index(std::string_view token, std::size_t& out) {
  if (token.empty() || (token.size() > 1 && token[0] == '0')) return false;
  std::size_t v = 0;
  for (char c : token) {
    if (c < '0' || c > '9') return false;
    const auto digit = static_cast<std::size_t>(c - '0');
    // v * 10 + digit must not exceed the size_t maximum, so v may be at most (max - digit) / 10.
    if (v > (static_cast<std::size_t>(-1) - digit) / 10) return false;
    v = v * 10 + digit;
  }
  out = v;
  return true;
}

std::string unescape(std::string_view token) {
  std::string out;
  out.reserve(token.size());
  for (std::size_t i = 0; i < token.size(); ++i) {
    // Scans left to right, so "~01" becomes "~1" and not "/"; a lone trailing ~ is copied as is.
    if (token[i] == '~' && i + 1 < token.size() && (token[i + 1] == '0' || token[i + 1] == '1')) {
      out += token[i + 1] == '0' ? '~' : '/';
      ++i;
    } else {
      out += token[i];
    }
  }
  return out;
}

}  // namespace

const nlohmann::json* value_at(const nlohmann::json& root, std::string_view pointer) {
  // The empty pointer names the whole document; any other must start with '/'.
  if (pointer.empty()) return &root;
  if (pointer.front() != '/') return nullptr;
  const nlohmann::json* at = &root;
  std::size_t pos = 1;
  while (true) {
    const std::size_t slash = pointer.find('/', pos);
    const std::string_view raw =
        pointer.substr(pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos);
    const std::string token = unescape(raw);
    if (at->is_object()) {
      auto it = at->find(token);
      if (it == at->end()) return nullptr;
      at = &*it;
    } else if (at->is_array()) {
      std::size_t index = 0;
      // Leading zeros such as "01", "-" and an index at or past the size all yield nullptr.
      if (!plain_index(token, index) || index >= at->size()) return nullptr;
      at = &(*at)[index];
    } else {
      return nullptr;
    }
    if (slash == std::string_view::npos) return at;
    pos = slash + 1;
  }
}

}  // namespace vorel::models::stock
