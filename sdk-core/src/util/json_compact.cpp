#include "util/json_compact.hpp"

#include <charconv>
#include <cstdint>
#include <optional>

namespace vorel {

namespace {

using nlohmann::json;

// Compact JSON as the library's writer makes it, byte for byte. The common values (objects, arrays,
// integers, and texts of printable ASCII with no quote or backslash) are written here; every other value
// goes through the library's writer, made once per text and only when needed: building that writer and
// its buffers cost more than a whole request body. That writer is not the library's public interface,
// so the build takes only the library versions it was checked with (CMakeLists.txt).
class CompactWriter {
 public:
  explicit CompactWriter(std::string& out) : out_(out) {}

  void value(const json& v) {
    switch (v.type()) {
      case json::value_t::object: {
        out_ += '{';
        bool first = true;
        for (const auto& [key, member] : v.get_ref<const json::object_t&>()) {
          if (!first) out_ += ',';
          first = false;
          text(key);
          out_ += ':';
          value(member);
        }
        out_ += '}';
        return;
      }
      case json::value_t::array: {
        out_ += '[';
        bool first = true;
        for (const json& item : v.get_ref<const json::array_t&>()) {
          if (!first) out_ += ',';
          first = false;
          value(item);
        }
        out_ += ']';
        return;
      }
      case json::value_t::string:
        if (plain(v.get_ref<const std::string&>())) return quoted(v.get_ref<const std::string&>());
        break;
      case json::value_t::number_integer: return digits(v.get<std::int64_t>());
      case json::value_t::number_unsigned: return digits(v.get<std::uint64_t>());
      case json::value_t::boolean: out_ += v.get<bool>() ? "true" : "false"; return;
      case json::value_t::null: out_ += "null"; return;
      default: break;
    }
    library().dump(v, false, false, 0);
  }

  void text(std::string_view s) {
    if (plain(s)) return quoted(s);
    library().dump(json(std::string(s)), false, false, 0);
  }

 private:
  using Library = nlohmann::detail::serializer<json>;

  // Printable ASCII but the quote and the backslash: the bytes the library writes as they are.
  static bool plain(std::string_view s) {
    for (unsigned char c : s)
      if (c < 0x20 || c > 0x7e || c == '"' || c == '\\') return false;
    return true;
  }

  void quoted(std::string_view s) {
    out_ += '"';
    out_.append(s);
    out_ += '"';
  }

  template <class Int>
  void digits(Int n) {
    char buf[24];
    out_.append(buf, std::to_chars(buf, buf + sizeof buf, n).ptr);
  }

  // Invalid UTF-8 in a text must not throw here: it is replaced.
  Library& library() {
    if (!library_)
      library_.emplace(nlohmann::detail::output_adapter<char, std::string>(out_), ' ', json::error_handler_t::replace);
    return *library_;
  }

  std::string& out_;
  std::optional<Library> library_;
};

}  // namespace

void append_compact_json_text(std::string& out, const nlohmann::json& value) { CompactWriter(out).value(value); }

void append_json_string(std::string& out, std::string_view text) { CompactWriter(out).text(text); }

std::string compact_json_text(const nlohmann::json& value) {
  std::string text;
  append_compact_json_text(text, value);
  return text;
}

}  // namespace vorel
