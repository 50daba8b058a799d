// JSON values for the tests that hold our readers and writers against the library's: a comparison
// stricter than the library's, and random values of every kind.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

namespace vorel::testing {

// Two values alike in every respect the library's equality passes over: each number's kind (unsigned,
// signed or double) and a double's exact bits, such as the sign of a zero.
inline bool same_json(const nlohmann::json& a, const nlohmann::json& b) {
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case nlohmann::json::value_t::object: {
      if (a.size() != b.size()) return false;
      for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
        if (i.key() != j.key() || !same_json(*i, *j)) return false;
      return true;
    }
    case nlohmann::json::value_t::array: {
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i)
        if (!same_json(a[i], b[i])) return false;
      return true;
    }
    case nlohmann::json::value_t::number_float: {
      const double x = a.get<double>(), y = b.get<double>();
      return std::memcmp(&x, &y, sizeof x) == 0;
    }
    default: return a == b;
  }
}

// A random value: texts made of escapes, controls, multi-byte and broken UTF-8, and a NUL; integers at
// their limits; floats, NaN and infinities among them; objects and arrays nested a few levels.
class RandomJson {
 public:
  explicit RandomJson(std::uint32_t seed) : rng_(seed) {}

  nlohmann::json operator()(int depth = 0) {
    using json = nlohmann::json;
    switch (pick(depth > 3 ? 7 : 9)) {
      case 0: return text();
      case 1: return json(static_cast<std::int64_t>(rng_()) - (1ll << 31));
      case 2: {
        const std::int64_t ints[] = {0, -1, std::numeric_limits<std::int64_t>::min(),
                                     std::numeric_limits<std::int64_t>::max()};
        return ints[pick(std::size(ints))];
      }
      case 3: return pick(2) ? json(std::numeric_limits<std::uint64_t>::max()) : json(std::uint64_t{rng_()} << pick(40));
      case 4: {
        const double floats[] = {0.0, -0.0, 580.0, 0.1, -1e300, 5e-324, std::nan(""), 1.0 / 3, 123456.789};
        return floats[pick(std::size(floats))] * (pick(2) ? 1.0 : static_cast<double>(rng_()));
      }
      case 5: return json(pick(2) == 0);
      case 6: return nullptr;
      case 7: {
        json o = json::object();
        for (std::size_t i = pick(4); i > 0; --i) o[text()] = (*this)(depth + 1);
        return o;
      }
      default: {
        json a = json::array();
        for (std::size_t i = pick(4); i > 0; --i) a.push_back((*this)(depth + 1));
        return a;
      }
    }
  }

  std::size_t pick(std::size_t n) { return static_cast<std::size_t>(rng_() % n); }

 private:
  std::string text() {
    static const std::string pieces[] = {"a", "Z9_", " ", "\"", "\\", "/", "\x01", "\x1f", "\x7f", "\n\t", "中",
                                         "é", "😀", "\xff", "\x80", "\xe4\xb8", "{}", ":,", std::string(1, '\0')};
    std::string s;
    for (std::size_t i = pick(5); i > 0; --i) s += pieces[pick(std::size(pieces))];
    return s;
  }

  std::mt19937 rng_;
};

}  // namespace vorel::testing
