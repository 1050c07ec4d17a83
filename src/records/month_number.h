// A calendar month as one number, year * 12 + month - 1, for the options and the records.
#pragma once

#include <chrono>
#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace zevranto {

struct LinePeriod;

struct MonthNumber {
  int Value = 0;
  auto operator<=>(const MonthNumber&) const = default;

  // The month of a year, from 1 to 12.
  static MonthNumber Of(int year, int month) { return MonthNumber{year * 12 + month - 1}; }
  // "YYYY-MM" with a month from 01 to 12.
  static std::optional<MonthNumber> FromText(std::string_view text);
  // A record's period, when its month text is exactly one of Jan ... Dec and its year text
  // four ASCII digits.
  static std::optional<MonthNumber> FromPeriod(const LinePeriod& period);
  // The parts of FromPeriod: the month of a month text, 1 to 12, or 0 for any other text; the
  // year of four ASCII digits, or -1 for any other text.
  static int MonthOfText(std::string_view month);
  static int YearOfText(std::string_view year);
  // The day of a text of two ASCII digits where the month (1 to 12) of the year has it, else 0.
  static int DayOfText(std::string_view day, int year, int month);
  int Year() const { return Value / 12; }
  int Month() const { return Value % 12 + 1; }
  std::chrono::year_month YearMonth() const {
    return std::chrono::year{Year()} / std::chrono::month{static_cast<unsigned>(Month())};
  }
  // "YYYY-MM".
  std::string Text() const;
  // The same at out, which has room for kTextBound bytes. Returns its end.
  static constexpr std::size_t kTextBound = 16;
  char* PutText(char* out) const;
  // Its days, in the Gregorian calendar.
  int Days() const;
  // The date of a day of this month, from a text of two ASCII digits; none for another text
  // or a day the month does not have.
  std::optional<std::chrono::year_month_day> DayOf(std::string_view day) const;
};

}  // namespace zevranto
