// `CustomReturnType`: what every login, query and order method returns, {is_success, message, data}.
#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <variant>

#include "py_runtime/record_class.hpp"
#include "util/error.hpp"

namespace vorel::py {

struct CustomReturn {
  bool is_success = false;
  std::optional<std::string> message;  // the error's display text on failure
  Ref data;                            // made once; every read returns this same object
};

constexpr auto description(wire::Tag<CustomReturn>) {
  using R = CustomReturn;
  using rec::member;
  return rec::describe<R>("Result", member<&R::is_success>("is_success"), member<&R::message>("message"),
                          member<&R::data>("data"));
}

template <>
struct RecordClass<CustomReturn> {
  static constexpr const char* name = "CustomReturnType";
  static constexpr const char* doc = "";
  static constexpr TextForm text_form = TextForm::Custom;
  // "Result {\n  is_success: True,\n  message: None,\n  data: <str(data)>\n}"
  static std::string text(const CustomReturn& r);
};

// The success shape: message None, data the converted value.
Ref success_into_py(Ref data);
// The failure shape: message the error's display text, data None.
Ref failure_into_py(const vorel::Error& error);

// A finished operation as the Python result: a record becomes an object, a list of records a list,
// a text a str, Result<void> or std::monostate gives None.
template <class T>
Ref result_into_py(vorel::Result<T>&& result) {
  if (!result.ok()) return failure_into_py(result.error());
  if constexpr (std::is_void_v<T> || std::is_same_v<T, std::monostate>)
    return success_into_py(Ref::none());
  else
    return success_into_py(into_py(std::move(result).value()));
}

}  // namespace vorel::py
