/*
 * Turns reply numbers into texts or scaled values. Each reader hands type checking to
 * wire::read_f64 or wire::read_i64, so a refused value carries the layer's usual error text, while
 * null is handled here before delegating wherever null is allowed.
 */
#include "vorel/models/utils/field_readers.hpp"

#include "vorel/models/utils/text_form.hpp"

namespace vorel::models {

Status number_to_text(const nlohmann::json& v, std::string& out) {
  double d = 0;
  if (auto s = wire::read_f64(v, d); !s) return s;
  out = text::float_short(d);
  return {};
}

Status number_or_null_to_text(const nlohmann::json& v, std::string& out) {
  // Null is checked first because read_f64 refuses null as a wrong type; number_to_text alone
  // would fail on it.
  if (v.is_null()) {
    out.clear();
    return {};
  }
  return number_to_text(v, out);
}

Status opt_integer_to_text(const nlohmann::json& v, std::optional<std::string>& out) {
  if (v.is_null()) {
    out.reset();
    return {};
  }
  std::int64_t i = 0;
  if (auto s = wire::read_i64(v, i); !s) return s;
  out = text::float_short(static_cast<double>(i));
  return {};
}

Status parse_opt_tenths(const nlohmann::json& v, std::optional<double>& out) {
  if (v.is_null()) {
    out.reset();
    return {};
  }
  double d = 0;
  if (auto s = wire::read_f64(v, d); !s) return s;
  out = d / 10.0;
  return {};
}

}  // namespace vorel::models
