/*
 * Checks how errors render through debug() and display(). debug() prints the kind name, then named
 * fields in braces with quoted texts, optional call ids as None or Some(...), and wrapped domain
 * errors nested inside their family name. display() gives the raw message.
 */
#include <gtest/gtest.h>

#include "vorel/errors/domain_errors.hpp"

using namespace vorel;

TEST(ErrorDebug, NamesFieldsAndNesting) {
  using K = SdkError::Kind;
  // SdkError values, bare domain errors and plain messages all convert to Error, so one table
  // covers each shape.
  struct Case {
    Error error;
    const char* debug;
  };
  // A wrapped domain error prints as Family(Variant(...)), with a single text field in
  // parentheses, while a bare one prints only its variant with named fields. A plain message
  // prints as just its quoted text.
  const Case cases[] = {
      {SdkError::of(K::NotLoginError), "NotLoginError"},
      {SdkError::with_err(K::ResponseError, "bad"), R"(ResponseError { err: "bad" })"},
      {SdkError::parse_error("x", std::nullopt), R"(ResponseParseError { err: "x", call_id: None })"},
      {SdkError::parse_error("x", std::string("7")), R"(ResponseParseError { err: "x", call_id: Some("7") })"},
      {SdkError::protocol_error("42"), R"(ResponseProtocalError { call_id: "42" })"},
      {SdkError::permission_denied(Permission::FutoptAccounting), "PermissionDenied { required: FutoptAccounting }"},
      {SdkError::wrap(CertError{CertError::Kind::CertFileOpenFail, "No such file"}),
       R"(CertError(CertFileOpenFail("No such file")))"},
      {SdkError::wrap(DmaError{DmaError::Kind::FileOpenFail, "./dma_setting.json"}),
       R"(DmaError(FileOpenFail("./dma_setting.json")))"},
      {SdkError::wrap(OrderCheckError::with_int(OrderCheckError::Kind::QuantityUnitError, 1500)),
       "OrderCheckError(QuantityUnitError { value: 1500 })"},
      {SdkError::wrap(ContractError{ContractError::Kind::DateOutOfRangeError, "Conditional orders", "90"}),
       R"(ContractError(DateOutOfRangeError { name: "Conditional orders", range: "90" }))"},
      {CertError{CertError::Kind::CertExpiredError, "20200101"}, R"(CertExpiredError { date: "20200101" })"},
      {OrderCheckError::with_text(OrderCheckError::Kind::FieldEmptyError, "symbol"),
       R"(FieldEmptyError { field_name: "symbol" })"},
      {FutOptSymbolError{FutOptSymbolError::Kind::OptWeekCodeError, "W9"}, R"(OptWeekCodeError { value: "W9" })"},
      {Error::message("plain"), R"("plain")"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.debug(), c.debug);
}

TEST(ErrorDebug, TextsAreEscaped) {
  auto e = SdkError::with_err(SdkError::Kind::OtherError, "a\"b\\c\nd\te\x01");
  EXPECT_EQ(e.debug(), R"(OtherError { err: "a\"b\\c\nd\te\u{1}" })");
  // The display text is the text itself, unescaped.
  EXPECT_EQ(e.display(), "a\"b\\c\nd\te\x01");
}
