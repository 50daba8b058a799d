/*
 * Builds the decoding error texts of the JSON reader layer and holds its plain, non-template
 * readers. describe gives the found-value part that the invalid_type and invalid_value messages
 * embed.
 */
#include "vorel/models/utils/json_reader.hpp"

#include "util/log.hpp"
#include "vorel/models/utils/text_form.hpp"

namespace vorel::wire {

std::string describe(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded: return "null";
    case Json::value_t::boolean: return v.get<bool>() ? "boolean `true`" : "boolean `false`";
    // Kept apart from number_integer so that a value above i64's maximum, such as 2^63, prints its
    // own digits.
    case Json::value_t::number_unsigned: return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
    case Json::value_t::number_integer: return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
    case Json::value_t::number_float: return "floating point `" + text::float_in_error(v.get<double>()) + "`";
    case Json::value_t::string: return "string " + text::quoted(v.get_ref<const std::string&>());
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    case Json::value_t::binary: return "byte array";
  }
  // Reached only for a type value outside the listed cases, each of which returns.
  return "null";
}

Error invalid_type(const Json& found, std::string_view expected) {
  std::string t = "invalid type: " + describe(found) + ", expected ";
  t += expected;
  return Error::json(std::move(t));
}

Error invalid_value(std::string_view found, std::string_view expected) {
  std::string t = "invalid value: ";
  t += found;
  t += ", expected ";
  t += expected;
  return Error::json(std::move(t));
}

Error invalid_length(std::size_t n, std::string_view expected) {
  std::string t = "invalid length " + std::to_string(n) + ", expected ";
  t += expected;
  return Error::json(std::move(t));
}

Error missing_field(std::string_view key) {
  std::string t = "missing field `";
  t += key;
  t += '`';
  return Error::json(std::move(t));
}

// The line goes out at Error level under the same target as the enum readers' Info lines.
// read_field calls this after it has cleared the member.
void log_part_left_out(std::string_view record, std::string_view key, const Error& fault) {
  std::string line = "cannot read `";
  line += key;
  line += "` of ";
  line += record;
  line += ", the record is kept without it: ";
  line += fault.text();
  log::error("sdk_core::vorel::models::utils", line);
}

namespace detail {

// Gives, for example, "invalid value: integer `300`, expected u8".
Status integer_out_of_range(const Json& v, std::string_view kind) { return invalid_value(describe(v), kind); }

std::string struct_expectation(std::string_view name) {
  std::string t = "struct ";
  t += name;
  return t;
}

std::string array_expectation(std::string_view name, std::size_t count) {
  // array_expectation("TAStatus", 6) gives "struct TAStatus with 6 elements"; a count of 1 takes
  // the singular.
  return struct_expectation(name) + " with " + std::to_string(count) + (count == 1 ? " element" : " elements");
}

}  // namespace detail

Status read_string(const Json& v, std::string& out) {
  if (!v.is_string()) return invalid_type(v, "a string");
  out = v.get_ref<const std::string&>();
  return {};
}

Status read_bool(const Json& v, bool& out) {
  if (!v.is_boolean()) return invalid_type(v, "a boolean");
  out = v.get<bool>();
  return {};
}

Status read_f64(const Json& v, double& out) {
  if (!v.is_number()) return invalid_type(v, "f64");
  // Integers are accepted too, and get<double> rounds those past 2^53.
  out = v.get<double>();
  return {};
}

Status read_raw(const Json& v, Json& out) {
  // Copies any value, null included, and never fails.
  out = v;
  return {};
}

// Goes through read_integer, so range checks and the refusal of floats match the other integer
// members.
Status read_i64(const Json& v, std::int64_t& out) { return read_integer(v, out); }

}  // namespace vorel::wire
