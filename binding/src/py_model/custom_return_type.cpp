#include "py_model/custom_return_type.hpp"

#include <string_view>

namespace vorel::py {
namespace {

// Text encoded with "surrogatepass" is valid UTF-8 except for its surrogates, each written as the three
// bytes ED A0..BF 80..BF; each of them becomes one U+FFFD.
std::string replace_surrogates(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b == 0xED && i + 2 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) >= 0xA0) {
      out += "\xEF\xBF\xBD";
      i += 2;
    } else {
      out += utf8[i];
    }
  }
  return out;
}

// str(data) as UTF-8; a lone surrogate becomes U+FFFD. A failing __str__ does not fail the text form.
std::string data_text(PyObject* data) {
  Ref text = Ref::steal(or_stay_out([data] { return PyObject_Str(data); }));
  if (!text) {
    // The hook is Python code too.
    or_stay_out([data] { PyErr_WriteUnraisable(data); });
    std::string fallback = "<unprintable object>";
    auto* type = reinterpret_cast<PyObject*>(Py_TYPE(data));
    Ref type_name = Ref::steal(or_stay_out([type] { return PyObject_GetAttrString(type, "__name__"); }));
    if (type_name && PyUnicode_Check(type_name.get())) {
      try {
        fallback = "<unprintable " + from_py<std::string>(type_name.get()) + " object>";
      } catch (const PythonError&) {
      }
    }
    clear_pending();
    return fallback;
  }
  Ref bytes = check(PyUnicode_AsEncodedString(text.get(), "utf-8", "surrogatepass"));
  char* raw = nullptr;
  Py_ssize_t size = 0;
  check(PyBytes_AsStringAndSize(bytes.get(), &raw, &size));
  return replace_surrogates(std::string_view(raw, static_cast<std::size_t>(size)));
}

Ref make(bool ok, std::optional<std::string> message, Ref data) {
  return create_object(CustomReturn{ok, std::move(message), std::move(data)});
}

}  // namespace

std::string RecordClass<CustomReturn>::text(const CustomReturn& r) {
  std::string out = "Result {\n  is_success: ";
  out += r.is_success ? "True" : "False";
  out += ",\n  message: ";
  out += r.message ? *r.message : "None";
  out += ",\n  data: ";
  out += r.data ? data_text(r.data.get()) : "None";
  out += "\n}";
  return out;
}

Ref success_into_py(Ref data) { return make(true, std::nullopt, data ? std::move(data) : Ref::none()); }

Ref failure_into_py(const vorel::Error& error) { return make(false, error.text(), Ref::none()); }

}  // namespace vorel::py
