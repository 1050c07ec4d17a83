#include "records/month_number.h"

#include <array>
#include <cstdint>
#include <cstdio>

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

std::optional<MonthNumber> MonthNumber::FromPeriod(const LinePeriod& period) {
  static constexpr std::string_view kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
  static constexpr std::array<std::uint32_t, 12> kPacked = [] {
    std::array<std::uint32_t, 12> packed{};
    for (std::size_t i = 0; i < 12; ++i) packed[i] = Packed(kMonths[3 * i], kMonths[3 * i + 1], kMonths[3 * i + 2]);
    return packed;
  }();
  if (period.Month.size() != 3 || period.Year.size() != 4) return std::nullopt;
  int year = 0;
  for (char c : period.Year) {
    if (c < '0' || c > '9') return std::nullopt;
    year = year * 10 + (c - '0');
  }
  std::uint32_t month = Packed(period.Month[0], period.Month[1], period.Month[2]);
  for (int i = 0; i < 12; ++i)
    if (kPacked[static_cast<std::size_t>(i)] == month) return Of(year, i + 1);
  return std::nullopt;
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
