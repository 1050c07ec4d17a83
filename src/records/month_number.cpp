#include "records/month_number.h"

#include <cstdio>

#include "records/record_fields.h"

namespace zevranto {

static std::optional<int> Digits(std::string_view text) {
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::optional<MonthNumber> MonthNumber::FromText(std::string_view text) {
  if (text.size() != 7 || text[4] != '-') return std::nullopt;
  std::optional<int> year = Digits(text.substr(0, 4)), month = Digits(text.substr(5, 2));
  if (!year || !month || *month < 1 || *month > 12) return std::nullopt;
  return MonthNumber{*year * 12 + *month - 1};
}

std::optional<MonthNumber> MonthNumber::FromPeriod(const LinePeriod& period) {
  static constexpr std::string_view kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
  if (period.Month.size() != 3 || period.Year.size() != 4) return std::nullopt;
  std::optional<int> year = Digits(period.Year);
  if (!year) return std::nullopt;
  for (int month = 0; month < 12; ++month)
    if (kMonths.substr(static_cast<std::size_t>(month) * 3, 3) == period.Month) return MonthNumber{*year * 12 + month};
  return std::nullopt;
}

int MonthNumber::Days() const {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int year = Value / 12, month = Value % 12;
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 1 && leap ? 29 : kDays[month];
}

std::string MonthNumber::Text() const {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d", Value / 12, Value % 12 + 1);
  return text;
}

}  // namespace zevranto
