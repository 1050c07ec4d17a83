// Costs reckoned as plainly as can be, as the yardstick of the program's: the stamp read
// with sscanf and checked by a round trip through the C library's calendar (timegm,
// gmtime_r), the call's start from the same calendar, the zones searched one by one.
#pragma once

#include <cstdio>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>

#include "base/failure.h"
#include "records/tariff.h"
#include "records/traffic_totals.h"

namespace zevranto::testing {

// The stamp "Sat, Apr 26 23:04:13 2003" as seconds of the C library's calendar, when valid.
inline std::optional<std::time_t> PlainStamp(const std::string& line) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  if (line.size() < 25) return std::nullopt;
  std::string month = line.substr(5, 3), day = line.substr(9, 2), time = line.substr(12, 8), year = line.substr(21, 4);
  auto digits = [](const std::string& text) {
    for (char c : text)
      if (c < '0' || c > '9') return false;
    return true;
  };
  if (!digits(day) || !digits(year) || time[2] != ':' || time[5] != ':' || !digits(time.substr(0, 2)) ||
      !digits(time.substr(3, 2)) || !digits(time.substr(6, 2)))
    return std::nullopt;
  std::tm tm{};
  tm.tm_mon = -1;
  for (int i = 0; i < 12; ++i)
    if (month == kMonths[i]) tm.tm_mon = i;
  if (tm.tm_mon < 0) return std::nullopt;
  tm.tm_mday = std::stoi(day);
  tm.tm_year = std::stoi(year) - 1900;
  tm.tm_hour = std::stoi(time.substr(0, 2));
  tm.tm_min = std::stoi(time.substr(3, 2));
  tm.tm_sec = std::stoi(time.substr(6, 2));
  std::tm asked = tm;
  std::time_t seconds = ::timegm(&tm);
  // timegm carries a day, an hour or a second out of range over: a valid stamp comes back whole.
  if (tm.tm_mday != asked.tm_mday || tm.tm_mon != asked.tm_mon || tm.tm_hour != asked.tm_hour ||
      tm.tm_min != asked.tm_min || tm.tm_sec != asked.tm_sec || tm.tm_year != asked.tm_year)
    return std::nullopt;
  return seconds;
}

inline Money PlainCallCost(const Tariff& tariff, const std::string& line, std::int64_t seconds) {
  std::int64_t unitSeconds = tariff.UnitSeconds;
  Money unitPrice = tariff.UnitPrice;
  std::optional<std::time_t> stamp = PlainStamp(line);
  if (seconds > 0 && stamp) {
    std::time_t start = *stamp - seconds;
    std::tm tm{};
    if (!::gmtime_r(&start, &tm)) throw std::runtime_error("a start beyond the C library's calendar");
    int monday0 = (tm.tm_wday + 6) % 7;
    int minute = tm.tm_hour * 60 + tm.tm_min;  // a zone's bounds are whole minutes
    for (const TariffZone& zone : tariff.Zones) {
      bool day = (zone.Days >> monday0) & 1;
      bool time =
          zone.From < zone.To ? minute >= zone.From && minute < zone.To : minute >= zone.From || minute < zone.To;
      if (day && time) {
        unitSeconds = zone.UnitSeconds;
        unitPrice = zone.UnitPrice;
        break;
      }
    }
  }
  WideMoney units = seconds > 0 ? (static_cast<WideMoney>(seconds) + unitSeconds - 1) / unitSeconds : 0;
  WideMoney cost = tariff.CallPrice + units * unitPrice;
  if (cost > INT64_MAX) RaiseInvalidOp();
  return static_cast<Money>(cost);
}

// A month row: its calls, the fee, and the minutes and MByte beyond what is included.
inline Money PlainMonthCost(const Tariff& tariff, WideMoney calls, const TrafficTotals& sums, std::int64_t records) {
  if (records == 0) return 0;
  WideMoney cost = calls + tariff.MonthlyFee;
  if (tariff.MinutePrice > 0) {
    WideMoney seconds = sums.Seconds;
    if (seconds + 59 > INT64_MAX) RaiseInvalidOp();
    WideMoney minutes = (seconds + 59) / 60;  // toward zero, as the Time column
    if (minutes > tariff.IncludedMinutes) cost += (minutes - tariff.IncludedMinutes) * tariff.MinutePrice;
  }
  if (tariff.MBytePrice > 0) {
    WideMoney total = static_cast<WideMoney>(sums.Received) + sums.Sent;
    if (total > INT64_MAX || total < INT64_MIN) RaiseInvalidOp();
    WideMoney magnitude = total < 0 ? -total : total;
    WideMoney mbyte = (magnitude + 524288) / 1048576;
    if (total < 0) mbyte = -mbyte;
    if (mbyte > tariff.IncludedMByte) cost += (mbyte - tariff.IncludedMByte) * tariff.MBytePrice;
  }
  if (cost > INT64_MAX) RaiseInvalidOp();
  return static_cast<Money>(cost);
}

}  // namespace zevranto::testing
