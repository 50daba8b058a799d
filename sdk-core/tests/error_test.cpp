/*
 * Checks the user-facing text of each error family and how a non-SDK error is folded into an
 * SdkError. DisplayTexts builds Error values from SdkError factories, from wrapped or bare order,
 * contract, cert and DMA errors and from a plain message, and compares each text() with a fixed
 * string. The second test checks that into_sdk_error keeps an SdkError as it is and turns anything
 * else into the same value SdkError::wrap gives.
 */
#include <gtest/gtest.h>

#include "vorel/errors/domain_errors.hpp"

using namespace vorel;

TEST(ErrorText, DisplayTexts) {
  using K = SdkError::Kind;
  struct Case {
    Error error;
    const char* text;
  };
  // text() need not echo every argument: the protocol case passes "42" but expects only "call id",
  // and the expired-cert case drops its "20200101" detail. The order-check cases do show their -5
  // and 30.
  const Case cases[] = {
      {SdkError::parse_error("x", std::nullopt), "回傳格式解析失敗: 原因 x 請洽所屬營業員"},
      {SdkError::protocol_error("42"), "call id"},
      {SdkError::permission_denied(Permission::MarketData), "此 API KEY 未授權該功能"},
      {SdkError::wrap(CertError{CertError::Kind::CertExpiredError, "20200101"}), "Cert Expired"},
      {SdkError::wrap(OrderCheckError::with_int(OrderCheckError::Kind::QuantityLessThan1Error, -5)),
       "Quantity must >= 1, input is -5"},
      {OrderCheckError::with_uint(OrderCheckError::Kind::BatchOrderLengthTooLong, 30),
       "Exceeded the maximum limit for batch orders per order. Please reduce the number of orders in the batch "
       "order. Max of 30 orders."},
      {ContractError{ContractError::Kind::DateOutOfRangeError, "Conditional orders", "90"},
       "Conditional orders only support 90-day validity period."},
      {CertError{CertError::Kind::CertFileOpenFail, "No such file"}, "The cert file location my be wrong No such file"},
      {DmaError{DmaError::Kind::FileOpenFail, "./dma_setting.json"},
       "The DMA settint file location my be wrong ./dma_setting.json"},
      {SdkError::with_err(K::LoginError2, "boom"), "Login Error, boom"},
      {Error::message("Empty response"), "Empty response"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.text(), c.text);
}

TEST(ErrorText, IntoSdkErrorKeepsSdkErrorsAndWrapsTheRest) {
  auto response = into_sdk_error(SdkError::with_err(SdkError::Kind::ResponseError, "bad"));
  EXPECT_EQ(response.kind, SdkError::Kind::ResponseError);
  EXPECT_EQ(response.display(), "bad");

  auto range = into_sdk_error(OrderCheckError::of(OrderCheckError::Kind::DateRangeError));
  EXPECT_EQ(range.kind, SdkError::Kind::OtherError);
  EXPECT_EQ(range.display(), SdkError::wrap(OrderCheckError::of(OrderCheckError::Kind::DateRangeError)).display());
}
