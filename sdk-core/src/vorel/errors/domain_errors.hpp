// The failures of the trading domain: order checks, condition orders, futures symbols, the DMA settings
// and the SDK's own, each with the display text a Python user sees and the debug text of the log lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "util/error.hpp"
#include "vorel/types/permission.hpp"

namespace vorel {

// Failure of the DMA settings; only FileOpenFail reads text, and the other kinds ignore it.
struct DmaError {
  enum class Kind {
    FileOpenFail,  // text: the settings path
    DmaFileReadError,
    SubjectNotMatchError,
  };
  Kind kind;
  std::string text;

  std::string display() const;
  std::string debug() const;
};

// One failed order check. kind decides which of text, int_value or uint_value carries the value,
// as marked per kind; the factories leave the rest at their defaults.
struct OrderCheckError {
  enum class Kind {
    ParamError,  // text
    DateFormatError,
    DateRangeError,
    PriceFormatError,                // text
    QuantityLessThan1Error,          // int_value
    OddQuantityGreaterThan999Error,  // int_value
    QuantityUnitError,               // int_value
    QuantityExceedMax,               // int_value
    NoPriceError,
    HavePriceError,
    ModifyPricePriceFlagMarketChangeToOtherError,
    ModifyPricePriceFlagOtherChangeToMarketError,
    ModifyPriceParamError,
    UnsupportedUndefinedError,
    FieldEmptyError,          // text: the field name (never displayed)
    BatchOrderLengthTooLong,  // uint_value
    NightOrderNotSupportTimeConditionError,
  };
  Kind kind;
  std::string text;
  // Signed, so a negative quantity is kept and shown as given.
  std::int64_t int_value = 0;
  // Read only by BatchOrderLengthTooLong.
  std::uint64_t uint_value = 0;

  // Each factory fills the one field its kind reads and zeroes or empties the others.
  static OrderCheckError of(Kind k) { return {k, {}, 0, 0}; }
  static OrderCheckError with_text(Kind k, std::string t) { return {k, std::move(t), 0, 0}; }
  static OrderCheckError with_int(Kind k, std::int64_t v) { return {k, {}, v, 0}; }
  static OrderCheckError with_uint(Kind k, std::uint64_t v) { return {k, {}, 0, v}; }

  std::string display() const;
  std::string debug() const;
};

// A failed condition-order check. Only DateOutOfRangeError uses both text and range,
// PriceFormatError uses text alone, and the other kinds use neither.
struct ContractError {
  enum class Kind {
    DateFormatError,
    DateOutOfRangeError,  // text: name, range: range
    OrderTypeNotMatchForContractError,
    FutOptOrderTypeNotMatchForContractError,
    PriceTypeNotMatchForContractError,
    FutOptPriceTypeNotMatchForContractError,
    MultiConditionSymbolError,
    NotSupportSpreadOrderError,
    NeedTPSLOrderTypeError,
    FutOptTPSLOrderTypeError,
    WrongTPSLPriceType,
    WrongTPSLPrice,
    WrongTPSLTrigger,
    PriceFormatError,  // text
    UnsupportedUndefinedError,
    TPSLBothNullError,
  };
  Kind kind;
  std::string text;
  // The period length shown before "-day", kept as text.
  std::string range;

  // Leaves both strings empty, so it suits the kinds that read neither string.
  static ContractError of(Kind k) { return {k, {}, {}}; }

  std::string display() const;
  std::string debug() const;
};

// A malformed futures or options symbol; only OptYearError and OptWeekCodeError read text.
struct FutOptSymbolError {
  enum class Kind {
    OptYearError,  // text
    SymbolLengthError,
    OptMonthError,
    SymbolNameError,
    ExpiryDateFormatError,
    ExpiryDateError,
    OptWeekCodeError,  // text
  };
  Kind kind;
  std::string text;

  std::string display() const;
  std::string debug() const;
};

// The SDK's own failure, which may also wrap one of four domain errors; kind decides which of err,
// call_id, required and nested the two texts read.
struct SdkError {
  enum class Kind {
    AccountTypeError,
    ConfigUrlError,
    EmptyTargetResponseError,
    EmptyDataError,
    ResponseParseError,
    ResponseFormatError,
    ResponseError,
    ResponseProtocalError,
    LoginError2,
    LoginError,
    NotLoginError,
    NoTradeAccountError,
    NoDmaIpError,
    TwoFactorLoginError,
    RealtimeError,
    CertError,
    OrderCheckError,
    DmaError,
    ContractError,
    MaintenanceDataFormatError,
    CanNotModifyError,
    PermissionDenied,
    InvalidScopeFormat,
    OtherError,
  };
  using Nested =
      std::variant<std::monostate, vorel::CertError, vorel::OrderCheckError, vorel::DmaError, vorel::ContractError>;

  Kind kind;
  // Free-form reason, read by ConfigUrlError, ResponseParseError, ResponseFormatError,
  // ResponseError, LoginError2, RealtimeError and OtherError.
  std::string err;
  // Read only by ResponseParseError, which prints None when the value is absent, and by
  // ResponseProtocalError, which prints an absent value as empty text.
  std::optional<std::string> call_id;
  // Read only by PermissionDenied.
  Permission required = Permission::StockTrading;
  // The wrapped error for the four wrapping kinds; monostate otherwise.
  Nested nested;

  // wrap sets kind to match the alternative it stores, while of() with a wrapping kind leaves
  // nested as monostate, which shows as an empty text.
  static SdkError of(Kind k) { return SdkError{k, {}, std::nullopt, Permission::StockTrading, {}}; }
  static SdkError with_err(Kind k, std::string e) {
    return SdkError{k, std::move(e), std::nullopt, Permission::StockTrading, {}};
  }
  static SdkError parse_error(std::string e, std::optional<std::string> call_id) {
    return SdkError{Kind::ResponseParseError, std::move(e), std::move(call_id), Permission::StockTrading, {}};
  }
  // Takes the call id as plain text, so the stored value is never absent.
  static SdkError protocol_error(std::string call_id) {
    return SdkError{Kind::ResponseProtocalError, {}, std::move(call_id), Permission::StockTrading, {}};
  }
  static SdkError permission_denied(Permission p) { return SdkError{Kind::PermissionDenied, {}, std::nullopt, p, {}}; }
  static SdkError wrap(vorel::CertError e) { return SdkError{Kind::CertError, {}, std::nullopt, {}, std::move(e)}; }
  static SdkError wrap(vorel::OrderCheckError e) {
    return SdkError{Kind::OrderCheckError, {}, std::nullopt, {}, std::move(e)};
  }
  static SdkError wrap(vorel::DmaError e) { return SdkError{Kind::DmaError, {}, std::nullopt, {}, std::move(e)}; }
  static SdkError wrap(vorel::ContractError e) {
    return SdkError{Kind::ContractError, {}, std::nullopt, {}, std::move(e)};
  }

  std::string display() const;
  std::string debug() const;
};

// Sets kIsDomainError true for each of the five domain types.
template <>
inline constexpr bool kIsDomainError<DmaError> = true;
template <>
inline constexpr bool kIsDomainError<OrderCheckError> = true;
template <>
inline constexpr bool kIsDomainError<ContractError> = true;
template <>
inline constexpr bool kIsDomainError<FutOptSymbolError> = true;
template <>
inline constexpr bool kIsDomainError<SdkError> = true;

// Gives the SdkError an Error carries, or an OtherError with the Error's text.
SdkError into_sdk_error(const Error& e);

// Mapping helpers used by the operations.
Error to_login_error2(const Error& e);
Error json_error_to_parse_error(const Error& e);

}  // namespace vorel
