/*
 * Builds the indented multi-line text form of a record. The constructor opens "Name {". Each field
 * call formats its value and hands it to raw, which writes one indented "name: value," line.
 * finish closes the brace and moves the text out. Nested records and lists arrive already
 * formatted, and append_indented_tail shifts their inner lines one level deeper.
 */
#include "vorel/models/stock/record_text.hpp"

namespace vorel::models::stock {
namespace {

constexpr std::string_view kIndent = "    ";

// Adds kIndent after every newline, so the first line stays put and later lines move right: "A {\n
// x: 1,\n}" becomes "A {\n        x: 1,\n    }".
void append_indented_tail(std::string& out, std::string_view s) {
  for (char c : s) {
    out += c;
    if (c == '\n') out += kIndent;
  }
}

}  // namespace

MultiLine::MultiLine(std::string_view record_name) {
  out_ = record_name;
  out_ += " {\n";
}

MultiLine& MultiLine::text(std::string_view name, std::string_view value) {
  return raw(name, vorel::text::quoted(value));
}

MultiLine& MultiLine::integer(std::string_view name, std::int64_t value) { return raw(name, std::to_string(value)); }

MultiLine& MultiLine::real(std::string_view name, double value) {
  return raw(name, vorel::text::float_general(value));
}

MultiLine& MultiLine::boolean(std::string_view name, bool value) { return raw(name, value ? "true" : "false"); }

MultiLine& MultiLine::opt_text(std::string_view name, const std::optional<std::string>& value) {
  // An absent value prints bare None; a present one always goes through quoted.
  return value ? raw(name, vorel::text::quoted(*value)) : raw(name, "None");
}

MultiLine& MultiLine::opt_real(std::string_view name, const std::optional<double>& value) {
  return value ? raw(name, vorel::text::float_short(*value)) : raw(name, "None");
}

MultiLine& MultiLine::raw(std::string_view name, std::string_view formatted) {
  out_ += kIndent;
  out_ += name;
  out_ += ": ";
  append_indented_tail(out_, formatted);
  out_ += ",\n";
  return *this;
}

std::string MultiLine::finish() && {
  // No newline follows the brace, so a nested record's closing line gets its indent and comma from
  // the parent's raw.
  out_ += '}';
  return std::move(out_);
}

std::string list_text(const std::vector<std::string>& rows) {
  // An empty list is the bare token with no line breaks.
  if (rows.empty()) return "[]";
  std::string out = "[\n";
  for (const auto& row : rows) {
    out += kIndent;
    append_indented_tail(out, row);
    out += ",\n";
  }
  out += ']';
  return out;
}

}  // namespace vorel::models::stock
