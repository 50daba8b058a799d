#include "vorel/method_call.hpp"

#include <charconv>

namespace vorel {

namespace {

// A text the JSON writer would copy as it is: printable ASCII with no quote or backslash.
bool copied_as_is(std::string_view text) {
  for (unsigned char c : text)
    if (c < 0x20 || c > 0x7e || c == '"' || c == '\\') return false;
  return true;
}

void append_string(std::string& out, std::string_view text) {
  if (!copied_as_is(text)) {
    // Escapes and invalid UTF-8 are left to the JSON writer itself.
    out += compact_json_text(nlohmann::json(std::string(text)));
    return;
  }
  out += '"';
  out += text;
  out += '"';
}

template <class I>
void append_integer(std::string& out, I v) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
  out.append(digits, end);
}

}  // namespace

std::string request_id_text(std::uint32_t id) { return std::to_string(id); }

std::string build_request_header(std::string_view request_id, std::string_view oprn, std::string_view intf) {
  // The members in byte order of their keys, as the JSON writer orders them.
  std::string header = "{";
  if (!intf.empty()) {
    header += "\"_intf\":";
    append_string(header, intf);
    header += ',';
  }
  header += "\"_oprn\":";
  append_string(header, oprn);
  header += ",\"_requestID\":";
  append_string(header, request_id);
  header += '}';
  return header;
}

std::string compact_json_text(const nlohmann::json& value) {
  // Invalid UTF-8 in a text must not throw here: it is replaced.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void append_compact_json(std::string& out, const nlohmann::json& value) {
  using T = nlohmann::json::value_t;
  switch (value.type()) {
    case T::string: append_string(out, value.get_ref<const std::string&>()); return;
    case T::number_integer: append_integer(out, value.get<std::int64_t>()); return;
    case T::number_unsigned: append_integer(out, value.get<std::uint64_t>()); return;
    case T::boolean: out += value.get<bool>() ? "true" : "false"; return;
    case T::null: out += "null"; return;
    case T::object: {
      // The object keeps its members in byte order of their keys.
      out += '{';
      bool first = true;
      for (const auto& [key, member] : value.get_ref<const nlohmann::json::object_t&>()) {
        if (!first) out += ',';
        first = false;
        append_string(out, key);
        out += ':';
        append_compact_json(out, member);
      }
      out += '}';
      return;
    }
    default:
      // Floating-point numbers and lists keep the JSON writer's own form.
      out += compact_json_text(value);
  }
}

std::string method_call_text(std::string_view header, const nlohmann::json& body) {
  std::string text;
  // Most request texts fit in a kilobyte: the body is then written without growing the text.
  text.reserve(header.size() + 1024);
  text += header;
  append_compact_json(text, body);
  return text;
}

}  // namespace vorel
