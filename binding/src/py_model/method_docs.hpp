// What the docstrings of the trading classes' methods share.
#pragma once

#include <string>
#include <string_view>

#include "py_model/custom_return_type.hpp"  // the adapter's results, declared before it
#include "py_runtime/method_adapter.hpp"

namespace vorel::py::docs {

inline constexpr std::string_view kAccountArg = "account ( Account ) : Ordering account";
inline constexpr std::string_view kUnblockArg = "unblock ( bool ) : Optional, send in unblock mode (default False)";

// The example of a call that returns one order result of the class `name`.
inline std::string order_result_example(std::string_view name) {
  return result_example(std::string(name) +
                        " {\n    function_type: 0,\n    date: \"2024/03/25\",\n    seq_no: \"00000000001\",\n"
                        "    branch_no: \"6460\",\n    account: \"1234567\",\n    order_no: \"x0001\",\n    ...\n}");
}

// The rows of a class that give a condition placement one condition instead of a list.
inline constexpr int kOneCondition = 1;

}  // namespace vorel::py::docs
