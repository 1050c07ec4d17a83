#include "records/month_number.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/text_to_number.h"
#include "records/record_fields.h"

namespace zevranto {

std::optional<MonthNumber> MonthNumber::FromText(std::string_view text) {
  if (text.size() != 7 || text[4] != '-') return std::nullopt;
  std::optional<int> year = DigitsValue<int>(text.substr(0, 4)), month = DigitsValue<int>(text.substr(5, 2));
  if (!year || !month || *month < 1 || *month > 12) return std::nullopt;
  return Of(*year, *month);
}

// Three bytes as one number, to be compared at once.
static constexpr std::uint32_t Packed(char a, char b, char c) {
  return static_cast<unsigned char>(a) | static_cast<unsigned char>(b) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16;
}

namespace {

constexpr std::string_view kMonthTexts = "JanFebMarAprMayJunJulAugSepOctNovDec";

constexpr std::uint32_t PackedMonth(std::size_t i) {
  return Packed(kMonthTexts[3 * i], kMonthTexts[3 * i + 1], kMonthTexts[3 * i + 2]);
}

// A month text's slot among 16: its three bytes as one number times the multiplier, the top
// four bits. 26596 is the smallest multiplier that gives the twelve texts twelve slots.
constexpr std::uint32_t kSlotMultiplier = 26596;
constexpr std::uint32_t Slot(std::uint32_t packed) { return packed * kSlotMultiplier >> 28; }

// In each slot the text that may stand there and its month; 0 in the four that none takes.
struct MonthSlots {
  std::array<std::uint32_t, 16> Packed{};
  std::array<std::uint8_t, 16> Month{};
};

constexpr MonthSlots kMonthSlots = [] {
  MonthSlots slots;
  for (std::size_t i = 0; i < 12; ++i) {
    std::uint32_t slot = Slot(PackedMonth(i));
    if (slots.Month[slot] != 0) throw "two month texts in one slot";  // stops the build
    slots.Packed[slot] = PackedMonth(i);
    slots.Month[slot] = static_cast<std::uint8_t>(i + 1);
  }
  return slots;
}();

}  // namespace

int MonthNumber::MonthOfText(std::string_view month) {
  if (month.size() != 3) return 0;
  std::uint32_t packed = Packed(month[0], month[1], month[2]);
  std::uint32_t slot = Slot(packed);
  return kMonthSlots.Packed[slot] == packed ? kMonthSlots.Month[slot] : 0;
}

int MonthNumber::YearOfText(std::string_view year) {
  if (year.size() != 4) return -1;
  std::uint32_t bytes = 0;
  std::memcpy(&bytes, year.data(), 4);
  // Every byte 0x30 to 0x39: 0x3_ itself, and still 0x3_ with 6 added (no byte carries).
  if ((bytes & 0xF0F0F0F0) != 0x30303030 || ((bytes + 0x06060606) & 0xF0F0F0F0) != 0x30303030) return -1;
  return (year[0] - '0') * 1000 + (year[1] - '0') * 100 + (year[2] - '0') * 10 + (year[3] - '0');
}

int MonthNumber::DayOfText(std::string_view day, int year, int month) {
  static constexpr std::array<std::uint8_t, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (day.size() != 2 || day[0] < '0' || day[0] > '9' || day[1] < '0' || day[1] > '9') return 0;
  if (month < 1 || month > 12) return 0;
  int number = (day[0] - '0') * 10 + (day[1] - '0');
  bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  int days = kDays[static_cast<std::size_t>(month - 1)] + (month == 2 && leap ? 1 : 0);
  return number >= 1 && number <= days ? number : 0;
}

std::optional<MonthNumber> MonthNumber::FromPeriod(const LinePeriod& period) {
  int year = YearOfText(period.Year), month = MonthOfText(period.Month);
  if (year < 0 || month == 0) return std::nullopt;
  return Of(year, month);
}

int MonthNumber::Days() const {
  return static_cast<int>(static_cast<unsigned>((YearMonth() / std::chrono::last).day()));
}

std::optional<std::chrono::year_month_day> MonthNumber::DayOf(std::string_view day) const {
  std::optional<unsigned> number = day.size() == 2 ? DigitsValue<unsigned>(day) : std::nullopt;
  if (!number) return std::nullopt;
  std::chrono::year_month_day date = YearMonth() / std::chrono::day{*number};
  if (!date.ok()) return std::nullopt;
  return date;
}

std::string MonthNumber::Text() const {
  char text[kTextBound];
  return {text, PutText(text)};
}

char* MonthNumber::PutText(char* out) const {
  int year = Year(), month = Month();
  if (year >= 0 && year <= 9999) {  // every year of four digits: a row's, without a format string
    *out++ = static_cast<char>('0' + year / 1000);
    *out++ = static_cast<char>('0' + year / 100 % 10);
    *out++ = static_cast<char>('0' + year / 10 % 10);
    *out++ = static_cast<char>('0' + year % 10);
    *out++ = '-';
    *out++ = static_cast<char>('0' + month / 10);
    *out++ = static_cast<char>('0' + month % 10);
    return out;
  }
  int size = std::snprintf(out, kTextBound, "%04d-%02d", year, month);
  return out + size;
}

}  // namespace zevranto
