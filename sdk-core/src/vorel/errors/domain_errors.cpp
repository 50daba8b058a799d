/*
 * Turns each domain error into two texts. display is the message a user reads; it may mix English
 * and Chinese and shows values raw. debug is a log form: the kind's name followed by its quoted
 * text or number fields. SdkError can wrap one of the other errors in its nested variant and then
 * hands both texts to that error. Of the converters, into_sdk_error keeps an SdkError that the
 * Error carries and otherwise wraps its text as OtherError; the other two always rebuild from the
 * text.
 */
#include "vorel/errors/domain_errors.hpp"

#include "util/text.hpp"

namespace vorel {
namespace {

// Joins several lambdas into one callable, so std::visit can take a separate case for
// std::monostate and a generic case for every other alternative.
template <class... Ts>
struct overloaded : Ts... {
  using Ts::operator()...;
};
// Deduction guide: the lambdas' types become the template arguments, so overloaded{...} needs no
// explicit type list.
template <class... Ts>
overloaded(Ts...) -> overloaded<Ts...>;

}  // namespace

// Only FileOpenFail shows text, the settings path, appended after the message with no separator.
std::string DmaError::display() const {
  switch (kind) {
    case Kind::FileOpenFail: return "The DMA settint file location my be wrong " + text;
    case Kind::DmaFileReadError: return "Cert file read error";
    case Kind::SubjectNotMatchError: return "Cert Subject and ID error";
  }
  // Reached only when kind holds a value outside the enum, which gives an empty text.
  return {};
}

std::string DmaError::debug() const {
  switch (kind) {
    // Quoted through text::quoted, so a path with quotes or control characters stays on one
    // readable log line; for example, a"b shows as FileOpenFail("a\"b").
    case Kind::FileOpenFail: return "FileOpenFail(" + text::quoted(text) + ")";
    case Kind::DmaFileReadError: return "DmaFileReadError";
    case Kind::SubjectNotMatchError: return "SubjectNotMatchError";
  }
  return {};
}

// Numeric kinds print int_value or uint_value with std::to_string; text kinds append text raw,
// without quotes.
std::string OrderCheckError::display() const {
  switch (kind) {
    case Kind::ParamError: return "Parameter " + text + " error, please check document";
    case Kind::DateFormatError: return "日期格式錯誤";
    case Kind::DateRangeError: return "Maximum query period is 30 days. Please adjust the parameters.";
    case Kind::PriceFormatError: return "Price should be numbers with up to 2 decimal places, input is " + text;
    // int_value is signed, so a negative quantity such as -5 reads "Quantity must >= 1, input is
    // -5".
    case Kind::QuantityLessThan1Error: return "Quantity must >= 1, input is " + std::to_string(int_value);
    case Kind::OddQuantityGreaterThan999Error: return "Quantity must < 1000, input is " + std::to_string(int_value);
    case Kind::QuantityUnitError: return "Quantity must be multiply of 1000, input is " + std::to_string(int_value);
    case Kind::QuantityExceedMax:
      return "Quantity must small or equal to 499000, input is " + std::to_string(int_value);
    case Kind::NoPriceError: return "Must Provide Price";
    case Kind::HavePriceError: return "Price should be empty";
    case Kind::ModifyPricePriceFlagMarketChangeToOtherError: return "MarketPrice cannot change to others";
    case Kind::ModifyPricePriceFlagOtherChangeToMarketError: return "MarketPrice cannot change from others";
    case Kind::ModifyPriceParamError: return "Not enough parameter to modify price";
    case Kind::UnsupportedUndefinedError: return "No UnSupported or UnDefined type";
    case Kind::FieldEmptyError: return "Symbol should not be null and empty. Please recheck the symbol input.";
    // uint_value is shown as the maximum: with 10, the message ends "Max of 10 orders."
    case Kind::BatchOrderLengthTooLong:
      return "Exceeded the maximum limit for batch orders per order. Please reduce the number of orders in the "
             "batch order. Max of " +
             std::to_string(uint_value) + " orders.";
    case Kind::NightOrderNotSupportTimeConditionError: return "Time Condition Not Support FutureNight or OptionNight";
  }
  return {};
}

// Names the kind and, for kinds with a value, adds the value in braces. ParamError with text x
// gives ParamError { value: "x" }, and QuantityUnitError with 1500 gives QuantityUnitError {
// value: 1500 }.
std::string OrderCheckError::debug() const {
  switch (kind) {
    case Kind::ParamError: return "ParamError { value: " + text::quoted(text) + " }";
    case Kind::DateFormatError: return "DateFormatError";
    case Kind::DateRangeError: return "DateRangeError";
    case Kind::PriceFormatError: return "PriceFormatError { value: " + text::quoted(text) + " }";
    case Kind::QuantityLessThan1Error: return "QuantityLessThan1Error { value: " + std::to_string(int_value) + " }";
    case Kind::OddQuantityGreaterThan999Error:
      return "OddQuantityGreaterThan999Error { value: " + std::to_string(int_value) + " }";
    case Kind::QuantityUnitError: return "QuantityUnitError { value: " + std::to_string(int_value) + " }";
    case Kind::QuantityExceedMax: return "QuantityExceedMax { value: " + std::to_string(int_value) + " }";
    case Kind::NoPriceError: return "NoPriceError";
    case Kind::HavePriceError: return "HavePriceError";
    case Kind::ModifyPricePriceFlagMarketChangeToOtherError: return "ModifyPricePriceFlagMarketChangeToOtherError";
    case Kind::ModifyPricePriceFlagOtherChangeToMarketError: return "ModifyPricePriceFlagOtherChangeToMarketError";
    case Kind::ModifyPriceParamError: return "ModifyPriceParamError";
    case Kind::UnsupportedUndefinedError: return "UnsupportedUndefinedError";
    case Kind::FieldEmptyError: return "FieldEmptyError { field_name: " + text::quoted(text) + " }";
    case Kind::BatchOrderLengthTooLong: return "BatchOrderLengthTooLong { value: " + std::to_string(uint_value) + " }";
    case Kind::NightOrderNotSupportTimeConditionError: return "NightOrderNotSupportTimeConditionError";
  }
  return {};
}

std::string ContractError::display() const {
  switch (kind) {
    case Kind::DateFormatError: return "日期格式錯誤";
    // Uses both strings: text X with range 30 reads "X only support 30-day validity period."
    case Kind::DateOutOfRangeError: return text + " only support " + range + "-day validity period.";
    case Kind::OrderTypeNotMatchForContractError: return "智慧單僅接受 Stock、Margin、Short OrderType，請重新檢視輸入";
    case Kind::FutOptOrderTypeNotMatchForContractError: return "智慧單僅接受 New, Close OrderType，請重新檢視輸入";
    case Kind::PriceTypeNotMatchForContractError:
      return "PriceType 只支援 Limit, Market, LimitUp, LimitDown, Reference";
    case Kind::FutOptPriceTypeNotMatchForContractError: return "PriceType 只支援 Limit, Market, RangeMarket, Reference";
    case Kind::MultiConditionSymbolError: return "多條件的 symbol 要相同";
    case Kind::NotSupportSpreadOrderError: return "期貨智慧下單不支援複式委託，請重新輸入委託內容";
    case Kind::NeedTPSLOrderTypeError: return "現貨請填 ConditionOrderType";
    case Kind::FutOptTPSLOrderTypeError: return "期貨 ConditionOrderType 請填 Close";
    case Kind::WrongTPSLPriceType: return "ConditionPriceType 錯誤";
    case Kind::WrongTPSLPrice: return "PriceType 是 Limit 的時候, price 要有值";
    case Kind::WrongTPSLTrigger: return "TPSLOrder TriggerContent Only Support  BidPirce , AskPrice, MatchPrice";
    case Kind::PriceFormatError: return "Price should be numbers with up to 2 decimal places, input is " + text;
    case Kind::UnsupportedUndefinedError: return "No UnSupported or UnDefined type";
    case Kind::TPSLBothNullError: return "TP / SL 物件不得皆為空值，請檢查輸入參數";
  }
  return {};
}

// Names come from a table indexed by the kind's number, so the table must list the names in the
// enum's exact order and count, sixteen here. Adding, removing or reordering a kind without
// changing the table shifts every later name or reads past the table's end.
std::string ContractError::debug() const {
  static const char* const names[] = {"DateFormatError",
                                      "DateOutOfRangeError",
                                      "OrderTypeNotMatchForContractError",
                                      "FutOptOrderTypeNotMatchForContractError",
                                      "PriceTypeNotMatchForContractError",
                                      "FutOptPriceTypeNotMatchForContractError",
                                      "MultiConditionSymbolError",
                                      "NotSupportSpreadOrderError",
                                      "NeedTPSLOrderTypeError",
                                      "FutOptTPSLOrderTypeError",
                                      "WrongTPSLPriceType",
                                      "WrongTPSLPrice",
                                      "WrongTPSLTrigger",
                                      "PriceFormatError",
                                      "UnsupportedUndefinedError",
                                      "TPSLBothNullError"};
  std::string name = names[static_cast<int>(kind)];
  // Only these two kinds carry fields; DateOutOfRangeError gives DateOutOfRangeError { name: "X",
  // range: "30" }.
  if (kind == Kind::DateOutOfRangeError)
    return name + " { name: " + text::quoted(text) + ", range: " + text::quoted(range) + " }";
  if (kind == Kind::PriceFormatError) return name + " { value: " + text::quoted(text) + " }";
  return name;
}

std::string FutOptSymbolError::display() const {
  switch (kind) {
    case Kind::OptYearError: return "Year value error, input is " + text;
    case Kind::SymbolLengthError: return "Symbol length is not long enough";
    case Kind::OptMonthError: return "Symbol month part error";
    case Kind::SymbolNameError: return "Symbol Name error";
    case Kind::ExpiryDateFormatError: return "expiry_date format error, should be YYYYMM";
    case Kind::ExpiryDateError: return "expiry_date";
    case Kind::OptWeekCodeError: return "Week code error, input is " + text;
  }
  return {};
}

std::string FutOptSymbolError::debug() const {
  switch (kind) {
    case Kind::OptYearError: return "OptYearError { value: " + text::quoted(text) + " }";
    case Kind::SymbolLengthError: return "SymbolLengthError";
    case Kind::OptMonthError: return "OptMonthError";
    case Kind::SymbolNameError: return "SymbolNameError";
    case Kind::ExpiryDateFormatError: return "ExpiryDateFormatError";
    case Kind::ExpiryDateError: return "ExpiryDateError";
    case Kind::OptWeekCodeError: return "OptWeekCodeError { value: " + text::quoted(text) + " }";
  }
  return {};
}

// Most kinds give a fixed message. ConfigUrlError, ResponseParseError, LoginError2 and
// RealtimeError wrap err in words, and three kinds show err alone.
std::string SdkError::display() const {
  switch (kind) {
    case Kind::AccountTypeError: return "帳號類別錯誤";
    case Kind::ConfigUrlError: return "ConfigUrl error, " + err;
    case Kind::EmptyTargetResponseError: return "查無資料";
    case Kind::EmptyDataError: return "無資料";
    case Kind::ResponseParseError: return "回傳格式解析失敗: 原因 " + err + " 請洽所屬營業員";
    case Kind::ResponseFormatError:
    case Kind::ResponseError:
    // These three show err exactly as stored, so an empty err gives an empty message.
    case Kind::OtherError: return err;
    // Shows the fixed words "call id", not the call_id value, which only debug prints.
    case Kind::ResponseProtocalError: return "call id";
    case Kind::LoginError2: return "Login Error, " + err;
    case Kind::LoginError: return "Login Error";
    case Kind::NotLoginError: return "Not Login Error";
    case Kind::NoTradeAccountError:
      return "無簽署完成API使用風險暨聲明書帳號，請與營業員聯絡；若正進行簽署流程並測試連線中，此訊息表連線測試成功，"
             "使用權限將應於次日開通";
    case Kind::NoDmaIpError: return "您無申請DMA權限或與申請IP不符，請與營業員聯絡";
    case Kind::TwoFactorLoginError: return "Need cert file";
    case Kind::RealtimeError: return "Realtime Token error, " + err;
    case Kind::CertError:
    case Kind::OrderCheckError:
    case Kind::DmaError:
    case Kind::ContractError:
      // The variant's held alternative, not kind, picks which display runs. A nested kind made by
      // of() holds monostate and displays as empty text.
      return std::visit(
          overloaded{[](const std::monostate&) { return std::string(); }, [](const auto& n) { return n.display(); }},
          nested);
    case Kind::MaintenanceDataFormatError: return "Maintenance Data Format Error";
    case Kind::CanNotModifyError: return "此單無法進行刪改，請使用委託查詢此單狀態";
    case Kind::PermissionDenied: return "此 API KEY 未授權該功能";
    case Kind::InvalidScopeFormat: return "無效的權限格式";
  }
  return {};
}

// Same table scheme as ContractError::debug: twenty-four names in enum order, so the table and the
// enum must change together.
std::string SdkError::debug() const {
  static const char* const names[] = {"AccountTypeError",
                                      "ConfigUrlError",
                                      "EmptyTargetResponseError",
                                      "EmptyDataError",
                                      "ResponseParseError",
                                      "ResponseFormatError",
                                      "ResponseError",
                                      "ResponseProtocalError",
                                      "LoginError2",
                                      "LoginError",
                                      "NotLoginError",
                                      "NoTradeAccountError",
                                      "NoDmaIpError",
                                      "TwoFactorLoginError",
                                      "RealtimeError",
                                      "CertError",
                                      "OrderCheckError",
                                      "DmaError",
                                      "ContractError",
                                      "MaintenanceDataFormatError",
                                      "CanNotModifyError",
                                      "PermissionDenied",
                                      "InvalidScopeFormat",
                                      "OtherError"};
  std::string name = names[static_cast<int>(kind)];
  switch (kind) {
    case Kind::ConfigUrlError:
    case Kind::ResponseFormatError:
    case Kind::ResponseError:
    case Kind::LoginError2:
    case Kind::RealtimeError:
    // Six kinds whose only field is err; OtherError with err bad gives OtherError { err: "bad" }.
    case Kind::OtherError: return name + " { err: " + text::quoted(err) + " }";
    case Kind::ResponseParseError:
      // The optional call_id prints as Some("...") or None; with err bad and no call id, the
      // result is ResponseParseError { err: "bad", call_id: None }.
      return name + " { err: " + text::quoted(err) +
             ", call_id: " + (call_id ? "Some(" + text::quoted(*call_id) + ")" : "None") + " }";
    // A missing call_id prints as an empty quoted text, "".
    case Kind::ResponseProtocalError: return name + " { call_id: " + text::quoted(call_id.value_or("")) + " }";
    // required is printed by permission_name, unquoted.
    case Kind::PermissionDenied: return name + " { required: " + permission_name(required) + " }";
    case Kind::CertError:
    case Kind::OrderCheckError:
    case Kind::DmaError:
    case Kind::ContractError:
      // The nested debug sits in parentheses: a wrapped QuantityUnitError of 1500 gives
      // OrderCheckError(QuantityUnitError { value: 1500 }), and monostate gives OrderCheckError().
      return name + "(" +
             std::visit(overloaded{[](const std::monostate&) { return std::string(); },
                                   [](const auto& n) { return n.debug(); }},
                        nested) +
             ")";
    // The remaining kinds carry no field and show their bare name.
    default: return name;
  }
}

// An error that already holds an SdkError, as sdk_error() reports, comes back as a copy, with its
// nested error and call_id included. Any other error becomes OtherError carrying e.text(), so its
// display shows that text unchanged.
SdkError into_sdk_error(const Error& e) {
  if (const SdkError* s = e.sdk_error()) return *s;
  return SdkError::with_err(SdkError::Kind::OtherError, e.text());
}

// Drops whatever kind e had and keeps only its text, so display reads "Login Error, " followed by
// that text.
Error to_login_error2(const Error& e) { return SdkError::with_err(SdkError::Kind::LoginError2, e.text()); }

// Keeps only e's text as the parse reason, with no call id; display puts it inside the
// response-parse message.
Error json_error_to_parse_error(const Error& e) { return SdkError::parse_error(e.text(), std::nullopt); }

}  // namespace vorel
