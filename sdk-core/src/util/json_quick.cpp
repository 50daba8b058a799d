/*
 * Reads JSON text into nlohmann::json by recursive descent and returns nullopt for anything it
 * refuses. quick_json calls Reader::value, which picks a branch by the first byte: object and
 * array call value again at depth + 1 and stop at kDepthBound; strings check UTF-8 and decode
 * escapes, surrogate pairs included; numbers follow JSON's grammar. Every failure simply returns
 * false up the chain. After the value, only white space may remain.
 */
#include "util/json_quick.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <system_error>
#include <utility>

#include "util/utf8.hpp"

namespace vorel {

namespace {

using nlohmann::json;

// Deeper text goes to the library, whose parser keeps its own stack instead of the thread's.
constexpr int kDepthBound = 128;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class Reader {
 public:
  // The reader points into `text`, which must outlive it.
  explicit Reader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  bool value(json& out, int depth) {
    skip_space();
    // Empty or all-blank input fails.
    if (p_ == end_) return false;
    switch (*p_) {
      case '{': return object(out, depth);
      case '[': return array(out, depth);
      case '"': {
        ++p_;
        std::string s;
        if (!string(s)) return false;
        out = std::move(s);
        return true;
      }
      // The comma expression assigns, then yields true, only after the literal has matched.
      // "trueX" passes here; the caller then refuses the 'X'.
      case 't': return literal("true") && (out = true, true);
      case 'f': return literal("false") && (out = false, true);
      case 'n': return literal("null") && (out = nullptr, true);
      // Any other first byte fails in number(), which demands '-' or a digit.
      default: return number(out);
    }
  }

  void skip_space() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
  }
  bool at_end() const { return p_ == end_; }

 private:
  // After the opening character `open`: true when `close` follows (white space allowed), taken.
  bool empty_after_open(char close) {
    ++p_;
    skip_space();
    if (p_ < end_ && *p_ == close) {
      ++p_;
      return true;
    }
    return false;
  }

  // After a member or an item: true for a comma, false with `closed` for `close`, false for anything else.
  bool next_or_close(char close, bool& closed) {
    skip_space();
    if (p_ < end_ && *p_ == ',') {
      ++p_;
      return true;
    }
    // Neither a comma nor `close`, as in "[1 2]", leaves closed false and the parse fails.
    closed = p_ < end_ && *p_ == close;
    if (closed) ++p_;
    return false;
  }

  bool object(json& out, int depth) {
    // A container at depth 128 or deeper is refused.
    if (depth >= kDepthBound) return false;
    out = json::object();
    if (empty_after_open('}')) return true;
    auto& members = out.get_ref<json::object_t&>();
    bool closed = false;
    do {
      skip_space();
      // After a comma a key must follow, so a trailing comma as in {"a":1,} fails.
      if (p_ == end_ || *p_ != '"') return false;
      ++p_;
      std::string key;
      if (!string(key)) return false;
      skip_space();
      if (p_ == end_ || *p_ != ':') return false;
      ++p_;
      json member;
      if (!value(member, depth + 1)) return false;
      // A key met twice keeps its last value, as the library's reader does.
      members.insert_or_assign(std::move(key), std::move(member));
    } while (next_or_close('}', closed));
    return closed;
  }

  bool array(json& out, int depth) {
    if (depth >= kDepthBound) return false;
    out = json::array();
    if (empty_after_open(']')) return true;
    auto& items = out.get_ref<json::array_t&>();
    bool closed = false;
    do {
      // Emplaced first so the value is read in place. "[1,]" fails because ']' is no value.
      items.emplace_back();
      if (!value(items.back(), depth + 1)) return false;
    } while (next_or_close(']', closed));
    return closed;
  }

  bool literal(std::string_view word) {
    // Length is checked first, so "tru" at the end of text fails without reading past it.
    if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
    p_ += word.size();
    return true;
  }

  // After the opening quote, up to and past the closing one.
  bool string(std::string& out) {
    // run marks unescaped bytes copied with one append.
    const char* run = p_;
    while (p_ < end_) {
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        out.append(run, p_);
        ++p_;
        return true;
      }
      if (c == '\\') {
        out.append(run, p_);
        if (!escape(out)) return false;
        run = p_;
      } else if (c < 0x20) {
        return false;
      } else if (c < 0x80) {
        ++p_;
      } else if (std::size_t n = utf8_sequence(); n != 0) {
        p_ += n;
      } else {
        return false;
      }
    }
    // End of text before the closing quote.
    return false;
  }

  // The length of the well-formed character at p_ (its first byte is not ASCII), or 0.
  std::size_t utf8_sequence() const {
    std::uint32_t cp;
    return utf8::decode(std::string_view(p_, static_cast<std::size_t>(end_ - p_)), 0, cp);
  }

  int hex4() {
    if (end_ - p_ < 4) return -1;
    int v = 0;
    for (int i = 0; i < 4; ++i) {
      const int h = hex_value(*p_++);
      if (h < 0) return -1;
      v = v * 16 + h;
    }
    return v;
  }

  // At the backslash.
  bool escape(std::string& out) {
    // A backslash that ends the text fails.
    if (++p_ == end_) return false;
    switch (*p_++) {
      case '"': out += '"'; return true;
      case '\\': out += '\\'; return true;
      case '/': out += '/'; return true;
      case 'b': out += '\b'; return true;
      case 'f': out += '\f'; return true;
      case 'n': out += '\n'; return true;
      case 'r': out += '\r'; return true;
      case 't': out += '\t'; return true;
      case 'u': break;
      default: return false;
    }
    int cp = hex4();
    // A lone low surrogate is refused.
    if (cp < 0 || (cp >= 0xDC00 && cp <= 0xDFFF)) return false;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      // Only as the first half of a pair.
      if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
      p_ += 2;
      const int low = hex4();
      if (low < 0xDC00 || low > 0xDFFF) return false;
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    utf8::append(out, static_cast<std::uint32_t>(cp));
    return true;
  }

  // JSON's number grammar; an integer that fits 64 bits is kept as one (unsigned unless negative), any
  // other number is the nearest double.
  bool number(json& out) {
    const char* start = p_;
    if (p_ < end_ && *p_ == '-') ++p_;
    if (p_ == end_ || !is_digit(*p_)) return false;
    // A leading 0 takes no more digits, so "012" leaves "12" unread and fails.
    if (*p_++ != '0')
      while (p_ < end_ && is_digit(*p_)) ++p_;
    bool integral = true;
    if (p_ < end_ && *p_ == '.') {
      integral = false;
      // "1." fails; a digit must follow the point.
      if (++p_ == end_ || !is_digit(*p_)) return false;
      while (p_ < end_ && is_digit(*p_)) ++p_;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      integral = false;
      if (++p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      // "1e" and "1e+" fail.
      if (p_ == end_ || !is_digit(*p_)) return false;
      while (p_ < end_ && is_digit(*p_)) ++p_;
    }
    if (integral) {
      // "-9223372036854775808" fits int64; one lower goes to the double path.
      if (*start == '-') {
        std::int64_t v;
        if (auto r = std::from_chars(start, p_, v); r.ec == std::errc() && r.ptr == p_) return out = v, true;
      } else {
        std::uint64_t v;
        // "18446744073709551615" fits uint64; "18446744073709551616" becomes a double.
        if (auto r = std::from_chars(start, p_, v); r.ec == std::errc() && r.ptr == p_) return out = v, true;
      }
    }
    double d;
    auto r = std::from_chars(start, p_, d);
    // An exponent too large, as in "1e400", makes from_chars report out of range, and the text
    // goes to the library.
    if (r.ec != std::errc() || r.ptr != p_ || !std::isfinite(d)) return false;
    out = d;
    return true;
  }

  const char* p_;
  const char* end_;
};

}  // namespace

std::optional<nlohmann::json> quick_json(std::string_view text) {
  Reader reader(text);
  json value;
  if (!reader.value(value, 0)) return std::nullopt;
  reader.skip_space();
  // Trailing text such as "{} x" gives nullopt.
  if (!reader.at_end()) return std::nullopt;
  return value;
}

}  // namespace vorel
