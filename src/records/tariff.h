// What a connection costs: the tariff file's settings, and the cost of one call from its
// TT seconds and the time of day it began.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/terminal_text.h"
#include "records/money.h"

namespace zevranto {

// A time of the week whose calls take their own unit: days (bit 0 Monday .. bit 6 Sunday)
// and a span of the day in minutes, the end excluded; From > To wraps over midnight.
struct TariffZone {
  unsigned Days = 0;
  int From = 0, To = 0;  // 0 to 1439; To may be 1440
  std::int64_t UnitSeconds = 60;
  Money UnitPrice = 0;
};

struct Tariff {
  std::string Currency;  // empty: none
  Money CallPrice = 0;
  std::int64_t UnitSeconds = 60;
  Money UnitPrice = 0;
  std::vector<TariffZone> Zones;  // the first that holds a call's start wins
  Money MonthlyFee = 0;
  std::int64_t IncludedMinutes = 0;
  Money MinutePrice = 0;
  std::int64_t IncludedMByte = 0;
  Money MBytePrice = 0;
  std::optional<std::int64_t> LimitMinutes, LimitMByte;
  std::optional<Money> LimitCost;  // whole cents
};

struct TariffError {
  std::int64_t Line = 0;  // 0: not tied to a line
  std::string Message;
};

// The settings of a tariff file's text; texts from the file in an error are quoted for a
// terminal.
std::optional<TariffError> ParseTariff(std::string_view text, const TerminalQuoter& quoter, Tariff& tariff);

// An error of the tariff file as its line on standard error tells it: the file's name, the
// line where it has one (line 0: none), and the message.
std::string TariffFileError(const std::string& file, const TerminalQuoter& quoter, std::int64_t line,
                            std::string_view message);

// The tariff file's settings into tariff; the error as TariffFileError tells it, or empty.
std::string ReadTariffFile(const std::string& file, const TerminalQuoter& quoter, Tariff& tariff);

// A record's time stamp, when it is a valid one: the days since 1970-01-01 and the second
// of that day.
struct StampTime {
  std::int64_t Day = 0;
  std::int64_t Second = 0;
};
std::optional<StampTime> ReadStampTime(std::string_view line);

// Monday 0 to Sunday 6, of a day counted from 1970-01-01.
int WeekdayOf(std::int64_t day);

// The zone that holds a call that began at that day and second, or none.
const TariffZone* ZoneOf(const Tariff& tariff, std::int64_t day, std::int64_t second);

// A counted call: the call price and its begun units at the price of the zone its start is
// in (its time stamp less seconds). EInvalidOp when the cost leaves the signed 64-bit range.
Money CallCost(const Tariff& tariff, std::string_view line, std::int64_t seconds);

}  // namespace zevranto
