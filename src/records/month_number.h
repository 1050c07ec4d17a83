// A calendar month as one number, year * 12 + month - 1, for the options and the records.
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace zevranto {

struct LinePeriod;

struct MonthNumber {
  int Value = 0;
  auto operator<=>(const MonthNumber&) const = default;

  // "YYYY-MM" with a month from 01 to 12.
  static std::optional<MonthNumber> FromText(std::string_view text);
  // A record's period, when its month text is exactly one of Jan ... Dec and its year text
  // four ASCII digits.
  static std::optional<MonthNumber> FromPeriod(const LinePeriod& period);
  // "YYYY-MM".
  std::string Text() const;
  // Its days, in the Gregorian calendar.
  int Days() const;
};

}  // namespace zevranto
