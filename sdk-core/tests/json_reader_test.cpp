/*
 * Checks the layer that fills C++ structs from parsed JSON. Each struct gets a wire_record
 * description that ties its members, in order, to keys, with a reader chosen by the member's type
 * or named explicitly. wire::read_record takes either an object keyed by name or an array by
 * position. Failures produce texts such as "invalid type: …, expected …" and "missing field `…`".
 * read_rows wraps a failure in an SdkError, while read_value returns the plain JSON error.
 */
#include "vorel/models/utils/json_reader.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "vorel/models/utils/field_readers.hpp"

using namespace vorel;
using nlohmann::json;

namespace sample {

// One required field, so Leg can be read both as {"n":2} and as the one-element array [3].
struct Leg {
  std::int32_t n = 0;
};
constexpr auto wire_record(wire::Tag<Leg>) { return wire::record<Leg>("Leg", wire::field<&Leg::n>("n")); }

// One field of every kind the layer chooses by type, plus an explicit reader and a defaulted tail.
struct Row {
  std::int32_t small = 0;
  std::string name;
  std::string comp;
  // A null and a missing key both leave this optional empty; in array form, 7 fills it.
  std::optional<std::int64_t> big;
  std::uint8_t tiny = 0;
  double px = 0;
  bool flag = false;
  std::optional<Leg> leg;
  std::vector<Leg> legs;
  // Takes any JSON value unchanged, whether an object, a string or null.
  json raw;
  // The 42.0 start value survives when "stpr" is absent (Defaulted) or the array ends one short; a
  // present null empties it.
  std::optional<double> strike = 42.0;
};
constexpr auto wire_record(wire::Tag<Row>) {
  using wire::field;
  // The order here fixes the array form: position i fills the i-th field. Row's array therefore
  // has 11 slots, the defaulted last one may be left off (10 accepted), and 2 or 12 elements are
  // refused.
  return wire::record<Row>("Row", field<&Row::small>("_sm"), field<&Row::name>("name"),
                           field<&Row::comp, models::number_to_text>("comp"), field<&Row::big>("big"),
                           field<&Row::tiny>("tiny"), field<&Row::px>("px"), field<&Row::flag>("flag"),
                           field<&Row::leg>("leg"), field<&Row::legs>("legs"), field<&Row::raw>("raw"),
                           field<&Row::strike, models::parse_opt_tenths>("stpr", wire::Presence::Defaulted));
}

}  // namespace sample

using sample::Row;

namespace {

// Covers comp as the float 6460.0, stpr 125 in tenths, Leg in array form [3], and the unknown keys
// "zz" and "Name", which are skipped.
const char* kGood = R"({"_sm":-5,"name":"a\"b","comp":6460.0,"big":null,"tiny":255,"px":3,"flag":true,
  "leg":{"n":1,"zz":null},"legs":[{"n":2},[3]],"raw":{"k":[1]},"stpr":125,"Name":"ignored"})";

// Returns "<read>" when the read succeeds, so a case that ought to fail shows that marker in the
// mismatch.
std::string error_of(const json& v) {
  auto r = wire::read_record<Row>(v);
  return r.ok() ? std::string("<read>") : r.error().text();
}

}  // namespace

TEST(JsonReader, ObjectFormFillsEveryKind) {
  auto r = wire::read_record<Row>(json::parse(kGood));
  ASSERT_TRUE(r.ok()) << r.error().text();
  EXPECT_EQ(r->small, -5);
  EXPECT_EQ(r->name, "a\"b");
  // number_to_text drops the zero fraction of 6460.0.
  EXPECT_EQ(r->comp, "6460");
  EXPECT_FALSE(r->big);
  EXPECT_EQ(r->tiny, 255);
  EXPECT_EQ(r->px, 3.0);
  EXPECT_TRUE(r->flag);
  ASSERT_TRUE(r->leg);
  EXPECT_EQ(r->leg->n, 1);
  ASSERT_EQ(r->legs.size(), 2u);
  EXPECT_EQ(r->legs[1].n, 3);
  EXPECT_EQ(r->raw, json::parse(R"({"k":[1]})"));
  // 125 tenths: 125 / 10 = 12.5.
  EXPECT_EQ(r->strike, 12.5);
}

TEST(JsonReader, MissingOptionalAndDefaultedFields) {
  auto r = wire::read_record<Row>(
      json::parse(R"({"_sm":1,"name":"n","comp":1,"tiny":0,"px":0.5,"flag":false,"legs":[],"raw":null})"));
  ASSERT_TRUE(r.ok()) << r.error().text();
  EXPECT_FALSE(r->big);
  EXPECT_FALSE(r->leg);
  EXPECT_EQ(r->strike, 42.0);  // defaulted: keeps its initial value
  EXPECT_TRUE(r->raw.is_null());
}

TEST(JsonReader, ArrayForm) {
  // Ten elements cover Row's eleven fields minus the defaulted strike. The fourth, 7, fills big,
  // and the eighth, null, leaves leg empty.
  auto r = wire::read_record<Row>(json::parse(R"([1,"n",2.5,7,1,1.5,false,null,[],"x"])"));
  ASSERT_TRUE(r.ok()) << r.error().text();
  EXPECT_EQ(r->comp, "2.5");
  EXPECT_EQ(r->big, 7);
  EXPECT_EQ(r->raw, json("x"));
  EXPECT_EQ(r->strike, 42.0);

  // The full eleven: [4] fills leg in array form, and the final null clears strike despite its
  // 42.0 start.
  auto full = wire::read_record<Row>(json::parse(R"([1,"n",2,null,1,1,false,[4],[],null,null])"));
  ASSERT_TRUE(full.ok()) << full.error().text();
  EXPECT_EQ(full->leg->n, 4);
  EXPECT_FALSE(full->strike);
}

TEST(JsonReader, ErrorTexts) {
  struct Case {
    const char* body;
    const char* text;
  };
  const Case cases[] = {
      {R"("row")", "invalid type: string \"row\", expected struct Row"},
      {"1.5", "invalid type: floating point `1.5`, expected struct Row"},
      {R"({})", "missing field `_sm`"},
      {R"({"_sm":1})", "missing field `name`"},
      // Keys match exactly: "Name" does not fill "name".
      {R"({"_sm":1,"Name":"x","comp":1,"tiny":0,"px":0,"flag":true,"legs":[],"raw":1})", "missing field `name`"},
      {R"({"_sm":3000000000})", "invalid value: integer `3000000000`, expected i32"},
      {R"({"_sm":-3000000000})", "invalid value: integer `-3000000000`, expected i32"},
      {R"({"_sm":5.0})", "invalid type: floating point `5.0`, expected i32"},
      {R"({"_sm":1e21})", "invalid type: floating point `1e21`, expected i32"},
      {R"({"_sm":1.5e-7})", "invalid type: floating point `1.5e-7`, expected i32"},
      {R"({"_sm":0.001})", "invalid type: floating point `0.001`, expected i32"},
      {R"({"tiny":256})", "invalid value: integer `256`, expected u8"},
      {R"({"tiny":-1})", "invalid value: integer `-1`, expected u8"},
      {R"({"comp":"6460"})", "invalid type: string \"6460\", expected f64"},
      {R"({"comp":null})", "invalid type: null, expected f64"},
      {R"({"px":"1"})", "invalid type: string \"1\", expected f64"},
      {R"({"flag":1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"name":null})", "invalid type: null, expected a string"},
      {R"({"name":"tab\there \"q\" \\ 中文"})", "missing field `_sm`"},
      {R"({"_sm":"tab\there \"q\" \\ 中文\u200b"})",
       "invalid type: string \"tab\\there \\\"q\\\" \\\\ 中文\\u{200b}\", expected i32"},
      {R"({"legs":{}})", "invalid type: map, expected a sequence"},
      {R"({"legs":[{"n":1},{}]})", "missing field `n`"},
      {R"({"leg":[1,2]})", "invalid length 2, expected fewer elements in array"},
      {R"({"leg":[]})", "invalid length 0, expected struct Leg with 1 element"},
      {R"({"stpr":"1"})", "invalid type: string \"1\", expected f64"},
      // The first failing member in byte order of the keys decides ("_sm" < "comp" < "name").
      {R"({"name":1,"comp":"x","_sm":"y"})", "invalid type: string \"y\", expected i32"},
      {R"({"name":1,"comp":"x"})", "invalid type: string \"x\", expected f64"},
      {R"([1,"n"])", "invalid length 2, expected struct Row with 11 elements"},
      {R"([1,"n",2,null,1,1,false,null,[],null,null,0])", "invalid length 12, expected fewer elements in array"},
      {R"([1,"n",2,null,1,1,false,null,[],null,"s"])", "invalid type: string \"s\", expected f64"},
  };
  // Each body goes through the library's parser first, so it must be valid JSON.
  for (const auto& c : cases) EXPECT_EQ(error_of(json::parse(c.body)), c.text) << c.body;
}

TEST(JsonReader, RowsFailAsAWholeWithResponseParseError) {
  // Object and array forms may be mixed within one list.
  auto ok = wire::read_rows<sample::Leg>(json::parse(R"([{"n":1},[2]])"));
  ASSERT_TRUE(ok.ok());
  ASSERT_EQ(ok->size(), 2u);
  EXPECT_EQ((*ok)[1].n, 2);
  EXPECT_TRUE(wire::read_rows<sample::Leg>(json::array())->empty());

  // The element at index 1, missing "n", decides; the third element's type error is never
  // reported.
  auto bad = wire::read_rows<sample::Leg>(json::parse(R"([{"n":1},{"m":2},{"n":"x"}])"));
  ASSERT_FALSE(bad.ok());
  const SdkError* e = bad.error().sdk_error();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->kind, SdkError::Kind::ResponseParseError);
  EXPECT_EQ(e->err, "missing field `n`");
  EXPECT_FALSE(e->call_id);
  // text() places the inner reason inside a fixed user-facing message.
  EXPECT_EQ(bad.error().text(), "回傳格式解析失敗: 原因 missing field `n` 請洽所屬營業員");
}

TEST(FieldReaders, AcceptedAndRefused) {
  using models::number_or_null_to_text;
  using models::number_to_text;
  using models::opt_integer_to_text;
  using models::parse_opt_tenths;
  struct Case {
    const char* input;
    const char* text;  // the value read, or the error text
  };
  // The show functor's value_type picks the output type, which starts value-initialized. A failure
  // is compared as "error: " plus its text.
  auto run = [](auto reader, const Case& c, auto show) {
    typename std::remove_reference_t<decltype(show)>::value_type out{};
    auto s = reader(json::parse(c.input), out);
    std::string got = s.ok() ? show(out) : "error: " + s.error().text();
    EXPECT_EQ(got, c.text) << c.input;
  };
  struct ShowText {
    using value_type = std::string;
    std::string operator()(const std::string& s) const { return s; }
  };
  struct ShowOptText {
    using value_type = std::optional<std::string>;
    std::string operator()(const std::optional<std::string>& s) const { return s.value_or("<absent>"); }
  };
  struct ShowOptDouble {
    using value_type = std::optional<double>;
    std::string operator()(const std::optional<double>& d) const {
      return d ? std::to_string(*d) : std::string("<absent>");
    }
  };
  // 9007199254740993 comes back as …992 because the number passes through a double above 2^53. The
  // u64 maximum prints as its double's shortest digits padded with zeros.
  for (const Case& c : std::initializer_list<Case>{
           {"42", "42"},
           {"42.0", "42"},
           {"12.50", "12.5"},
           {"100.0", "100"},
           {"0.1", "0.1"},
           {"-3", "-3"},
           {"1e21", "1000000000000000000000"},
           {"1.5e-7", "0.00000015"},
           {"9007199254740993", "9007199254740992"},
           {"18446744073709551615", "18446744073709552000"},
           {"null", "error: invalid type: null, expected f64"},
           {R"("42")", "error: invalid type: string \"42\", expected f64"},
           {"[1]", "error: invalid type: sequence, expected f64"},
       })
    run(number_to_text, c, ShowText{});
  // null is accepted here and gives an empty string; a boolean is still refused.
  for (const Case& c : std::initializer_list<Case>{
           {"null", ""},
           {"2.5", "2.5"},
           {"true", "error: invalid type: boolean `true`, expected f64"},
       })
    run(number_or_null_to_text, c, ShowText{});
  // Only integers are accepted, so 12.0 is refused; 2^63 is one past the i64 range.
  for (const Case& c : std::initializer_list<Case>{
           {"12", "12"},
           {"202406", "202406"},
           {"null", "<absent>"},
           {"9007199254740993", "9007199254740992"},
           {"12.0", "error: invalid type: floating point `12.0`, expected i64"},
           {R"("12")", "error: invalid type: string \"12\", expected i64"},
           {"9223372036854775808", "error: invalid value: integer `9223372036854775808`, expected i64"},
       })
    run(opt_integer_to_text, c, ShowOptText{});
  // std::to_string prints six decimals, so 125 tenths shows as 12.500000.
  for (const Case& c : std::initializer_list<Case>{
           {"125", "12.500000"},
           {"9000", "900.000000"},
           {"null", "<absent>"},
           {R"("125")", "error: invalid type: string \"125\", expected f64"},
       })
    run(parse_opt_tenths, c, ShowOptDouble{});
  std::optional<double> tenths;
  // Three tenths must match 3 / 10.0 bit for bit: 3 * 0.1 would give 0.30000000000000004 and fail
  // the exact comparison.
  ASSERT_TRUE(parse_opt_tenths(json(3), tenths).ok());
  EXPECT_EQ(*tenths, 3 / 10.0);
}

TEST(JsonReader, ReadValueOfListsAndPlainTypes) {
  // One bad element, 2.5 for an i32, fails the whole list. The error stays a JSON error rather
  // than the SdkError that read_rows makes.
  auto legs = wire::read_value<std::vector<sample::Leg>>(json::parse(R"([{"n":1},{"n":2.5}])"));
  ASSERT_FALSE(legs.ok());
  EXPECT_TRUE(legs.error().is_json());
  EXPECT_EQ(legs.error().text(), "invalid type: floating point `2.5`, expected i32");
  // A null read as an optional gives nullopt rather than an error.
  EXPECT_EQ(wire::read_value<std::optional<std::int16_t>>(json(nullptr)).value(), std::nullopt);
  // 40000 is above the i16 maximum of 32767.
  EXPECT_EQ(wire::read_value<std::int16_t>(json(40000)).error().text(), "invalid value: integer `40000`, expected i16");
  // Unsigned targets refuse negatives, even -1.
  EXPECT_EQ(wire::read_value<std::uint64_t>(json(-1)).error().text(), "invalid value: integer `-1`, expected u64");
}
