#include "util/mask.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace vorel {
namespace {

constexpr std::array<std::string_view, 8> kSecretFields = {"password", "cert_pass", "pass",  "api_key",
                                                           "auin",     "signature", "token", "payload"};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& set, std::string_view s) {
  return std::find(set.begin(), set.end(), s) != set.end();
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// End (one past the closing quote) of the string starting at `i`, a quote; the text's end when unclosed.
std::size_t string_end(std::string_view s, std::size_t i) {
  const char* p = s.data() + i + 1;
  const char* const end = s.data() + s.size();
  while (p < end) {
    const auto* quote = static_cast<const char*>(std::memchr(p, '"', static_cast<std::size_t>(end - p)));
    if (!quote) break;
    // The quote closes the string unless a backslash before it starts an escape.
    const auto* escape = static_cast<const char*>(std::memchr(p, '\\', static_cast<std::size_t>(quote - p)));
    if (!escape) return static_cast<std::size_t>(quote - s.data()) + 1;
    p = escape + 2;
  }
  return s.size();
}

// End of the JSON value starting at `i`: a string, a balanced object or array, or a bare scalar.
std::size_t value_end(std::string_view s, std::size_t i) {
  if (s[i] == '"') return string_end(s, i);
  if (s[i] == '{' || s[i] == '[') {
    int depth = 0;
    for (std::size_t k = i; k < s.size();) {
      char c = s[k];
      if (c == '"') {
        k = string_end(s, k);
        continue;
      }
      if (c == '{' || c == '[') ++depth;
      if (c == '}' || c == ']') {
        if (--depth == 0) return k + 1;
      }
      ++k;
    }
    return s.size();
  }
  std::size_t k = i;
  while (k < s.size() && s[k] != ',' && s[k] != '}' && s[k] != ']' && !is_space(s[k])) ++k;
  return k;
}

// The keys whose values are masked, told apart by length first: most keys of the wire are four letters
// long.
bool secret_key(std::string_view k) {
  switch (k.size()) {
    case 4: return k == "auin" || k == "auth" || k == "pass";
    case 5: return k == "_sign" || k == "token";
    case 7: return k == "payload" || k == "api_key";
    case 8: return k == "password";
    case 9: return k == "cert_pass";
    default: return false;
  }
}

// string_end for the short strings most keys and values are: a plain look at each byte, until an
// escape or the string's length hands the rest to string_end, which goes on from there.
std::size_t short_string_end(std::string_view s, std::size_t i) {
  const std::size_t stop = std::min(s.size(), i + 24);
  std::size_t k = i + 1;
  for (; k < stop && s[k] != '\\'; ++k)
    if (s[k] == '"') return k + 1;
  return string_end(s, k - 1);
}

bool is_ident(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

}  // namespace

std::string mask_secrets(std::string_view s) {
  std::string out;
  mask_secrets_append(out, s);
  return out;
}

void mask_secrets_append(std::string& out, std::string_view s) {
  out.reserve(out.size() + s.size());
  // The text goes out in as few pieces as it has secrets: everything between two masked values is
  // copied at once.
  std::size_t copied = 0;
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    if (s[i] != '"') {
      ++i;
      continue;
    }
    const std::size_t end = short_string_end(s, i);
    const std::size_t start = i;
    i = end;
    if (end - start < 2 || !secret_key(s.substr(start + 1, end - start - 2))) continue;
    std::size_t colon = i;
    while (colon < n && is_space(s[colon])) ++colon;
    if (colon >= n || s[colon] != ':') continue;  // a value that happens to read like a key
    std::size_t v = colon + 1;
    while (v < n && is_space(s[v])) ++v;
    i = v;
    if (v >= n) break;
    const std::size_t vend = value_end(s, v);
    if (s.substr(v, vend - v) == "null") continue;
    out.append(s.substr(copied, v - copied));
    out += '"';
    out.append(kMasked);
    out += '"';
    copied = i = vend;
  }
  out.append(s.substr(copied));
}

std::string mask_record_text(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] == '"') {
      std::size_t end = string_end(s, i);
      out.append(s.substr(i, end - i));
      i = end;
      continue;
    }
    if (!is_ident(s[i]) || (i > 0 && is_ident(s[i - 1]))) {
      out += s[i++];
      continue;
    }
    std::size_t end = i;
    while (end < s.size() && is_ident(s[end])) ++end;
    std::string_view name = s.substr(i, end - i);
    out.append(name);
    i = end;
    if (!contains(kSecretFields, name) || s.substr(i, 2) != ": ") continue;
    out.append(": ");
    i += 2;
    bool some = s.substr(i, 6) == "Some(\"";
    std::size_t quote = some ? i + 5 : i;
    if (quote >= s.size() || s[quote] != '"') continue;
    std::size_t vend = string_end(s, quote);
    out.append(some ? "Some(\"" : "\"");
    out.append(kMasked);
    out += '"';
    i = vend;
  }
  return out;
}

}  // namespace vorel
