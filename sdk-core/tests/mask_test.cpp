#include "util/mask.hpp"

#include <gtest/gtest.h>

#include "util/base64.hpp"

using namespace vorel;

TEST(MaskSecrets, JsonTexts) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      // Certificate login, first request: the password travels as "auin".
      {R"({"_oprn":"AthMFAAUTHN","_requestID":"1"}{"_clid":"Tindo_Py_API,2.2.8","_json":1,"auca":0,"auin":"pw\"d","auno":0,"ptid":"A1"})",
       R"({"_oprn":"AthMFAAUTHN","_requestID":"1"}{"_clid":"Tindo_Py_API,2.2.8","_json":1,"auca":0,"auin":"***","auno":0,"ptid":"A1"})"},
      // Signed order: signature masked, serial and signed keys kept.
      {R"({"_sigf":"_json,comp","_sign":"QUJD+/==","_sigs":"123","comp":"6460"})",
       R"({"_sigf":"_json,comp","_sign":"***","_sigs":"123","comp":"6460"})"},
      // Certificate proof and the market-data authorisation reply both carry "auth".
      {R"({"XPSAUTHN":{"auth":"secret","ptid":"A1"}})", R"({"XPSAUTHN":{"auth":"***","ptid":"A1"}})"},
      {R"({"payload":"abc"})", R"({"payload":"***"})"},
      {R"({ "token" : "t0k" , "x": 1 })", R"({ "token" : "***" , "x": 1 })"},
      {R"({"pass":12345,"password":{"a":"b"},"cert_pass":["x"],"api_key":null})",
       R"({"pass":"***","password":"***","cert_pass":"***","api_key":null})"},
      // An escaped backslash ends right before the closing quote; an escaped quote does not close.
      {R"({"k":"\\","auin":"s","q":"\"auin\":1"})", R"({"k":"\\","auin":"***","q":"\"auin\":1"})"},
      {R"({"k":"ends in \)", R"({"k":"ends in \)"},
      // Long strings, with an escaped quote past their first bytes, are still read to their real end.
      {R"({"note":"a long remark that quotes \"auin\": here","auin":"a long secret, longer than a key"})",
       R"({"note":"a long remark that quotes \"auin\": here","auin":"***"})"},
      // A value that reads like a key is not a key.
      {R"({"symb":"auin","cause":"token"})", R"({"symb":"auin","cause":"token"})"},
      {R"(["auin","_sign"])", R"(["auin","_sign"])"},
      // Texts cut short or not JSON at all still lose nothing but the secret.
      {R"({"auin":"unterminated)", R"({"auin":"***")"},
      {R"(plain text, no json)", R"(plain text, no json)"},
      {R"({"auin":)", R"({"auin":)"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(mask_secrets(c.in), c.out) << c.in;
}

TEST(MaskSecrets, RecordTextForms) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {R"(AuthenticatePhase1 { domn: 0, personal_id: "A1", password: "p\"w", version: "v" })",
       R"(AuthenticatePhase1 { domn: 0, personal_id: "A1", password: "***", version: "v" })"},
      {R"(AuthenticateApiKey { is_json: 1, api_key: "k", auno: 0 })",
       R"(AuthenticateApiKey { is_json: 1, api_key: "***", auno: 0 })"},
      {R"(DMAAuthenticate { personal_id: "A1", auno: 0, auin: "pw" })",
       R"(DMAAuthenticate { personal_id: "A1", auno: 0, auin: "***" })"},
      {R"(AuthenticatePhase2 { plaintext: "A1", signature: "sig" })",
       R"(AuthenticatePhase2 { plaintext: "A1", signature: "***" })"},
      {R"(X { token: Some("t"), other: None, pass: None })", R"(X { token: Some("***"), other: None, pass: None })"},
      // Field names inside a text value, or as part of a longer name, are left alone.
      {R"(X { symbol: "password: \"a\"", my_password: "b" })", R"(X { symbol: "password: \"a\"", my_password: "b" })"},
  };
  for (const auto& c : cases) EXPECT_EQ(mask_record_text(c.in), c.out) << c.in;
}

TEST(Base64, StandardAlphabetWithPadding) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xff\xfe\xfd", "//79"},
      // Longer inputs go six bytes a turn: every remainder behind them.
      {"Many hands make light work.", "TWFueSBoYW5kcyBtYWtlIGxpZ2h0IHdvcmsu"},
      {"\xff\xfe\xfd\xfc\x01\x02\x80\x7f\x10\x20", "//79/AECgH8QIA=="},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(base64_encode(in), out) << in;
    // Appending leaves what is already there untouched.
    std::string line = "kept:";
    base64_append(line, in);
    EXPECT_EQ(line, "kept:" + std::string(out)) << in;
  }
}
