// The multi-line text form that the stock record classes show for str and repr:
//
//   Name {
//       field: value,
//       nested: Inner {
//           x: 1,
//       },
//       rows: [
//           Row {
//               y: "a",
//           },
//       ],
//   }
//
// Required floats keep a fractional digit (500.0, exponent from 1e16 and below 1e-4); present optional
// floats print bare in their plain shortest form (66); absent optional values print None.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vorel/models/utils/text_form.hpp"
#include "vorel/types/enum_info.hpp"

namespace vorel::models::stock {

class MultiLine {
 public:
  explicit MultiLine(std::string_view record_name);

  MultiLine& text(std::string_view name, std::string_view value);
  MultiLine& integer(std::string_view name, std::int64_t value);
  MultiLine& real(std::string_view name, double value);
  MultiLine& boolean(std::string_view name, bool value);
  template <Enumeration E>
  MultiLine& member(std::string_view name, E value) {
    return raw(name, member_name(value));
  }

  MultiLine& opt_text(std::string_view name, const std::optional<std::string>& value);
  template <class I>
  MultiLine& opt_integer(std::string_view name, const std::optional<I>& value) {
    return value ? raw(name, std::to_string(*value)) : raw(name, "None");
  }
  MultiLine& opt_real(std::string_view name, const std::optional<double>& value);
  template <Enumeration E>
  MultiLine& opt_member(std::string_view name, const std::optional<E>& value) {
    return raw(name, value ? member_name(*value) : std::string_view("None"));
  }

  // A value already in its multi-line form (a nested record or a list); its inner lines are indented
  // one level deeper.
  MultiLine& raw(std::string_view name, std::string_view formatted);

  std::string finish() &&;

 private:
  std::string out_;
};

// "[]" for no rows; otherwise one row per line block, each followed by a comma.
std::string list_text(const std::vector<std::string>& rows);

}  // namespace vorel::models::stock
