// Reply readers as data: where a reply keeps its record or rows, what a missing target means and which
// error a decoding fault becomes. One generic reader serves every plain reply:
//
//   inline constexpr rec::Reply kFilledReply{.envelope = "FilledResponse", .key = "XBFTXFILS",
//                                            .pointer = "/XBFTXFILS", .missing = rec::Missing::EmptyTarget};
//   Result<std::vector<FilledData>> parse_filled_response(const json& reply) {
//     return rec::read_reply_rows<FilledData>(reply, kFilledReply);
//   }
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>
#include <utility>
#include <vector>

#include "util/error.hpp"
#include "vorel/models/utils/json_reader.hpp"

namespace vorel::rec {

// RFC 6901 lookup that never throws: a missing member, an index that is out of range or not a plain
// decimal index, or a step into a scalar finds nothing (nullptr). The result points into `root`.
const nlohmann::json* value_at(const nlohmann::json& root, std::string_view pointer);

// What a reply without its target answers.
enum class Missing {
  EmptyList,    // a successful empty list
  EmptyTarget,  // EmptyTargetResponseError
};

// What a record that cannot be decoded becomes.
enum class Fault {
  ParseError,  // ResponseParseError with the decoding text and no call identifier
  Other,       // OtherError carrying the decoding text
  Plain,       // the decoding error itself
};

struct Reply {
  // A one-key envelope record the body must decode as first ("" for none), and what its fault becomes.
  std::string_view envelope = {};
  std::string_view key = {};
  Fault envelope_fault = Fault::ParseError;
  // Where the target lies (inside the envelope's value when there is one).
  std::string_view pointer = {};
  Missing missing = Missing::EmptyTarget;
  Fault fault = Fault::ParseError;
  // A target that is present but not a list: missing (true) or a decoding fault (false).
  bool non_list_is_missing = true;
};

Error fault_error(const Error& decoding, Fault fault);

// The target of `reply`, nullptr when it is missing; a body that is not the envelope fails.
Result<const nlohmann::json*> reply_target(const nlohmann::json& reply, const Reply& how);

Error missing_error(Missing missing);

// One record at the target, read by `one` (json -> Result<T>).
template <class T, class F>
Result<T> read_reply_one(const nlohmann::json& reply, const Reply& how, F&& one) {
  auto target = reply_target(reply, how);
  if (!target) return std::move(target).error();
  if (!target.value()) return missing_error(Missing::EmptyTarget);
  auto r = one(*target.value());
  if (!r) return fault_error(r.error(), how.fault);
  return r;
}

template <wire::WireRecord T>
Result<T> read_reply_one(const nlohmann::json& reply, const Reply& how) {
  return read_reply_one<T>(reply, how, [](const nlohmann::json& v) { return wire::read_record<T>(v); });
}

// The rows at the target, each read by `one` (json -> Result<T>), in reply order; the first failing row
// fails the list.
template <class T, class F>
Result<std::vector<T>> read_reply_rows(const nlohmann::json& reply, const Reply& how, F&& one) {
  auto target = reply_target(reply, how);
  if (!target) return std::move(target).error();
  const nlohmann::json* rows = target.value();
  if (!rows || (how.non_list_is_missing && !rows->is_array())) {
    if (how.missing == Missing::EmptyList) return std::vector<T>{};
    return missing_error(how.missing);
  }
  auto r = wire::read_each<T>(*rows, one);
  if (!r) return fault_error(r.error(), how.fault);
  return r;
}

template <wire::WireRecord T>
Result<std::vector<T>> read_reply_rows(const nlohmann::json& reply, const Reply& how) {
  return read_reply_rows<T>(reply, how, [](const nlohmann::json& v) { return wire::read_record<T>(v); });
}

}  // namespace vorel::rec
