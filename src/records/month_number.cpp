#include "records/month_number.h"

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

std::optional<MonthNumber> MonthNumber::FromPeriod(const LinePeriod& period) {
  static constexpr std::string_view kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
  if (period.Month.size() != 3 || period.Year.size() != 4) return std::nullopt;
  std::optional<int> year = DigitsValue<int>(period.Year);
  if (!year) return std::nullopt;
  for (int month = 1; month <= 12; ++month)
    if (kMonths.substr(static_cast<std::size_t>(month - 1) * 3, 3) == period.Month) return Of(*year, month);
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
  int year = Year(), month = Month();
  if (year >= 0 && year <= 9999) {  // every year of four digits: a row's, without a format string
    char text[7] = {static_cast<char>('0' + year / 1000),
                    static_cast<char>('0' + year / 100 % 10),
                    static_cast<char>('0' + year / 10 % 10),
                    static_cast<char>('0' + year % 10),
                    '-',
                    static_cast<char>('0' + month / 10),
                    static_cast<char>('0' + month % 10)};
    return {text, sizeof text};
  }
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d", year, month);
  return text;
}

}  // namespace zevranto
