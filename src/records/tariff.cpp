/*
 * Turns the text of a tariff file into a Tariff and prices single calls by it. ReadTariffFile
 * loads the file and hands the text to ParseTariff, which takes it line by line through the table
 * of settings and stops at the first bad line. CallCost then works on the filled Tariff: it dates
 * the start of a call from its record's time stamp, lets ZoneOf choose a rate for that moment, and
 * charges for begun units. Day numbers from 0 for Monday tie the two halves together, since the
 * parser stores them as bits and the pricing tests those bits.
 */
#include "records/tariff.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>

#include "base/failure.h"
#include "base/text_to_number.h"
#include "base/utf8.h"
#include "io/platform.h"
#include "records/month_number.h"
#include "records/record_fields.h"
#include "records/record_format.h"

namespace zevranto {

namespace {

constexpr std::string_view kBlanks = " \t";

// Blanks and tabs alone are cut, so a CR stays; text of nothing but blanks gives an empty view.
std::string_view Trimmed(std::string_view text) {
  std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Digits only, from min to max.
std::optional<std::int64_t> Integer(std::string_view text, std::int64_t min, std::int64_t max) {
  std::optional<std::int64_t> value = DigitsValue<std::int64_t>(text);
  if (!value || *value < min || *value > max) return std::nullopt;
  return value;
}

// With a bound of 1000000000 units, Amount can multiply by kMoneyUnit before its last check,
// because the units were held to the same bound first.
constexpr Money kMaxAmount = 1000000000 * kMoneyUnit;

// Digits, then "." and 1 to decimals digits; at most 1000000000.
std::optional<Money> Amount(std::string_view text, std::size_t decimals = 4) {
  // Without a point this is npos, and substr(0, npos) takes the whole text as units.
  std::size_t point = text.find('.');
  std::optional<std::int64_t> units = Integer(text.substr(0, point), 0, kMaxAmount / kMoneyUnit);
  if (!units) return std::nullopt;
  Money value = *units * kMoneyUnit;
  if (point != std::string_view::npos) {
    std::string_view fraction = text.substr(point + 1);
    std::optional<Money> digits = fraction.size() <= decimals ? DigitsValue<Money>(fraction) : std::nullopt;
    if (!digits) return std::nullopt;
    // Each digit of the fraction divides the scale by ten: "0.25" ends with kMoneyUnit / 100, and
    // 25 of those are added. No floating point comes in, so the amount is exact.
    Money scale = kMoneyUnit;  // of the fraction's last digit
    for (std::size_t i = 0; i < fraction.size(); ++i) scale /= 10;
    value += *digits * scale;
  }
  // The units alone may stand at the limit, so a fraction can still carry the sum over it:
  // 1000000000.5 is refused here.
  if (value > kMaxAmount) return std::nullopt;
  return value;
}

// Checks the length itself, so callers may ask for any column of a short text and get an empty
// result, where substr would throw past the end.
std::optional<int> TwoDigits(std::string_view text, std::size_t at) {
  if (at + 2 > text.size()) return std::nullopt;
  return DigitsValue<int>(text.substr(at, 2));
}

// "HH:MM", 00:00 to 23:59, or 24:00 where allowed: minutes of the day.
std::optional<int> TimeOfDay(std::string_view text, bool endOfDay) {
  std::optional<int> hours = TwoDigits(text, 0), minutes = TwoDigits(text, 3);
  if (text.size() != 5 || text[2] != ':' || !hours || !minutes) return std::nullopt;
  // 24:00 becomes 1440, one past the last minute, so that a zone's exclusive end can take in the
  // whole evening.
  if (endOfDay && *hours == 24 && *minutes == 0) return 24 * 60;
  if (*hours > 23 || *minutes > 59) return std::nullopt;
  return *hours * 60 + *minutes;
}

// The index of a name is the number of its bit in a zone's days, and WeekdayOf must count the same
// way.
constexpr std::array<std::string_view, 7> kDayNames = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

std::optional<int> DayNumber(std::string_view name) {
  for (std::size_t day = 0; day < kDayNames.size(); ++day)
    if (kDayNames[day] == name) return static_cast<int>(day);
  return std::nullopt;
}

// "Mon", "Mon-Fri", "Sat-Mon" (forward through the week), or a comma list of these.
std::optional<unsigned> Days(std::string_view text) {
  unsigned days = 0;
  for (;;) {
    std::size_t comma = text.find(',');
    std::string_view item = text.substr(0, comma);
    std::size_t dash = item.find('-');
    std::optional<int> first = DayNumber(item.substr(0, dash));
    std::optional<int> last = dash == std::string_view::npos ? first : DayNumber(item.substr(dash + 1));
    if (!first || !last) return std::nullopt;
    // Walks forward modulo 7 and tests for the end after setting the bit, so "Mon" sets one bit
    // and "Sat-Mon" sets bits 5, 6 and 0. The end is a valid day, so the walk meets it within
    // seven steps. A day named twice sets the same bit again.
    for (int day = *first;; day = (day + 1) % 7) {
      days |= 1u << day;
      if (day == *last) break;
    }
    // After a comma the loop goes round once more, so a trailing comma leaves an empty item, which
    // is no day name and fails the list.
    if (comma == std::string_view::npos) return days;
    text = text.substr(comma + 1);
  }
}

// The value's fields, apart by blanks.
std::vector<std::string_view> Fields(std::string_view text) {
  std::vector<std::string_view> fields;
  for (std::size_t at = 0;;) {
    at = text.find_first_not_of(kBlanks, at);
    if (at == std::string_view::npos) return fields;
    std::size_t end = text.find_first_of(kBlanks, at);
    // When no blank follows, end is npos and the count is larger than what is left; substr cuts it
    // at the end of the text.
    fields.push_back(text.substr(at, end - at));
    if (end == std::string_view::npos) return fields;
    at = end;
  }
}

// Blanks part the fields, so the list of days and the time range must each be written without any
// inside.
std::optional<TariffZone> Zone(std::string_view text) {
  std::vector<std::string_view> fields = Fields(text);
  if (fields.size() != 4) return std::nullopt;
  std::optional<unsigned> days = Days(fields[0]);
  std::size_t dash = fields[1].find('-');
  if (!days || dash == std::string_view::npos) return std::nullopt;
  std::optional<int> from = TimeOfDay(fields[1].substr(0, dash), false);
  std::optional<int> to = TimeOfDay(fields[1].substr(dash + 1), true);
  std::optional<std::int64_t> unitSeconds = Integer(fields[2], 1, 86400);
  std::optional<Money> unitPrice = Amount(fields[3]);
  // Equal times are refused because they could mean no time or all day; a whole day is written
  // 00:00-24:00. A start after the end is kept, as in 22:00-06:00 (1320 and 360), and ZoneOf reads
  // it as running over midnight.
  if (!from || !to || *from == *to || !unitSeconds || !unitPrice) return std::nullopt;
  return TariffZone{*days, *from, *to, *unitSeconds, *unitPrice};
}

// A control character (C0, DEL, C1) or one of Unicode's white space.
bool ControlOrBlank(char32_t c) {
  return c <= 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool Currency(std::string_view text) {
  // The limit counts bytes, not characters: a sign of three bytes fits twice.
  if (text.empty() || text.size() > 8) return false;
  for (std::size_t at = 0; at < text.size();) {
    std::optional<char32_t> c = Utf8Character(text, at);
    if (!c || ControlOrBlank(*c)) return false;
  }
  return true;
}

constexpr std::int64_t kMaxInteger = INT64_MAX;

// A setting: its name, what a good value looks like, and how it is taken.
struct Setting {
  std::string_view Name;
  std::string_view Expected;
  // False means the value was refused, and ParseTariff then shows Expected in its message.
  bool (*Take)(std::string_view value, Tariff& tariff);
};

// For plain members: a refused value leaves the member as it was.
template <typename T>
bool Store(const std::optional<T>& value, T& into) {
  if (value) into = *value;
  return value.has_value();
}
// For members that are themselves optional; the overload above cannot take them, since its two
// arguments would give different types for T. A refused value empties the member.
template <typename T>
bool Store(const std::optional<T>& value, std::optional<T>& into) {
  into = value;
  return value.has_value();
}

constexpr std::string_view kAmount = "digits with up to 4 decimals, at most 1000000000";

// The position of a row is also its index in ParseTariff's seen flags, which take their size from
// this table. Only "zone" adds to a list; the other rows set one member and may appear once.
const Setting kSettings[] = {
    {"currency", "1 to 8 bytes of UTF-8, no blank or control character",
     [](std::string_view v, Tariff& t) { return Currency(v) && (t.Currency = v, true); }},
    {"call-price", kAmount, [](std::string_view v, Tariff& t) { return Store(Amount(v), t.CallPrice); }},
    {"unit-seconds", "1 to 86400",
     [](std::string_view v, Tariff& t) { return Store(Integer(v, 1, 86400), t.UnitSeconds); }},
    {"unit-price", kAmount, [](std::string_view v, Tariff& t) { return Store(Amount(v), t.UnitPrice); }},
    {"zone", "DAYS HH:MM-HH:MM UNIT-SECONDS UNIT-PRICE",
     [](std::string_view v, Tariff& t) {
       std::optional<TariffZone> zone = Zone(v);
       if (zone) t.Zones.push_back(*zone);
       return zone.has_value();
     }},
    {"monthly-fee", kAmount, [](std::string_view v, Tariff& t) { return Store(Amount(v), t.MonthlyFee); }},
    {"included-minutes", "a whole number",
     [](std::string_view v, Tariff& t) { return Store(Integer(v, 0, kMaxInteger), t.IncludedMinutes); }},
    {"minute-price", kAmount, [](std::string_view v, Tariff& t) { return Store(Amount(v), t.MinutePrice); }},
    {"included-mbyte", "a whole number",
     [](std::string_view v, Tariff& t) { return Store(Integer(v, 0, kMaxInteger), t.IncludedMByte); }},
    {"mbyte-price", kAmount, [](std::string_view v, Tariff& t) { return Store(Amount(v), t.MBytePrice); }},
    {"limit-minutes", "a whole number of at least 1",
     [](std::string_view v, Tariff& t) { return Store(Integer(v, 1, kMaxInteger), t.LimitMinutes); }},
    {"limit-mbyte", "a whole number of at least 1",
     [](std::string_view v, Tariff& t) { return Store(Integer(v, 1, kMaxInteger), t.LimitMByte); }},
    {"limit-cost", "at least 0.01, with up to 2 decimals",
     [](std::string_view v, Tariff& t) {
       std::optional<Money> limit = Amount(v, 2);
       // The lower bound refuses a limit of 0 or 0.00, and the limit is stored only after both
       // checks hold.
       return limit && *limit >= kMoneyUnit / 100 && (t.LimitCost = limit, true);
     }},
};

bool HasControlByte(std::string_view text) {
  // The cast matters where char is signed: bytes of UTF-8 from 0x80 up would be negative and count
  // as below 0x20. A tab passes, as it may part the fields of a zone.
  for (char c : text)
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) return true;
  return false;
}

}  // namespace

// An empty result means success. After an error the tariff holds the settings of the lines before
// it, so a caller must not price calls by it.
std::optional<TariffError> ParseTariff(std::string_view text, const TerminalQuoter& quoter, Tariff& tariff) {
  // Settings that the text does not name keep the defaults of a fresh Tariff, and nothing stays
  // from an earlier parse.
  tariff = Tariff{};
  bool seen[std::size(kSettings)] = {};
  std::int64_t number = 0;
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";  // which some editors write first
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  while (!text.empty()) {
    ++number;
    std::size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    text = lf == std::string_view::npos ? std::string_view{} : text.substr(lf + 1);
    // A CR goes only when an LF followed it; this must come before the trimming, which would not
    // cut blanks standing before the CR.
    if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A "#" starts a comment wherever it stands, so no value can hold one.
    line = Trimmed(line.substr(0, line.find('#')));
    if (line.empty()) continue;
    // The first "=" divides the line; later ones belong to the value.
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos)
      return TariffError{number, "expected NAME = VALUE, not '" + quoter.Quoted(line) + "'"};
    std::string_view name = Trimmed(line.substr(0, equals));
    std::string_view value = Trimmed(line.substr(equals + 1));
    std::size_t which = 0;
    while (which < std::size(kSettings) && kSettings[which].Name != name) ++which;
    if (which == std::size(kSettings)) return TariffError{number, "unknown setting '" + quoter.Quoted(name) + "'"};
    const Setting& setting = kSettings[which];
    // From here on the name equals one in the table, so the messages can show it without the
    // quoter, which text taken from the file still needs.
    if (seen[which] && name != "zone") return TariffError{number, "repeated setting '" + std::string(name) + "'"};
    seen[which] = true;
    if (value.empty()) return TariffError{number, "no value for " + std::string(name)};
    if (HasControlByte(value) || !setting.Take(value, tariff))
      return TariffError{number, "invalid value '" + quoter.Quoted(value) + "' for " + std::string(name) + " (" +
                                     std::string(setting.Expected) + ")"};
  }
  return std::nullopt;
}

std::optional<StampTime> ReadStampTime(std::string_view line) {
  // The month and the year as --from and --to take them; the year's columns come after the
  // day's and the time's, so those are there too.
  static_assert(kYearColumns.First > kTimeColumns.First + kTimeColumns.Count && kTimeColumns.First > kDayColumns.First);
  std::optional<MonthNumber> month = MonthNumber::FromPeriod(ReadLinePeriod(line));
  if (!month) return std::nullopt;
  // Columns count from 1 and offsets from 0. In "Sat, Apr 26 23:04:13 2003" column 13 is offset
  // 12, and the eight characters from there are "23:04:13".
  std::string_view time = line.substr(kTimeColumns.First - 1, kTimeColumns.Count);
  std::optional<std::chrono::year_month_day> date = month->DayOf(line.substr(kDayColumns.First - 1, kDayColumns.Count));
  std::optional<int> hours = TwoDigits(time, 0), minutes = TwoDigits(time, 3), seconds = TwoDigits(time, 6);
  if (time[2] != ':' || time[5] != ':' || !date || !hours || !minutes || !seconds) return std::nullopt;
  if (*hours > 23 || *minutes > 59 || *seconds > 59) return std::nullopt;
  // The day counts from 1970-01-01 and the second from midnight: the stamp above gives day 12168
  // and second 23 * 3600 + 4 * 60 + 13 = 83053.
  return StampTime{std::chrono::sys_days{*date}.time_since_epoch().count(), *hours * 3600 + *minutes * 60 + *seconds};
}

int WeekdayOf(std::int64_t day) {
  // The ISO number runs from 1 for Monday to 7 for Sunday; less one it is the index in kDayNames.
  // Day 12168 gives 5, a Saturday.
  return static_cast<int>(std::chrono::weekday{std::chrono::sys_days{std::chrono::days{day}}}.iso_encoding()) - 1;
}

// The first zone in the file's order that fits wins, so overlapping zones depend on their order.
// The pointer leads into tariff.Zones and holds only while that list is unchanged; null means the
// plain rate applies.
const TariffZone* ZoneOf(const Tariff& tariff, std::int64_t day, std::int64_t second) {
  unsigned weekday = 1u << WeekdayOf(day);
  for (const TariffZone& zone : tariff.Zones) {
    if ((zone.Days & weekday) == 0) continue;
    std::int64_t from = zone.From * std::int64_t{60}, to = zone.To * std::int64_t{60};
    // The end is exclusive. A zone over midnight holds the seconds from its start on or before its
    // end, both judged by the weekday of the given day.
    bool inside = from < to ? second >= from && second < to : second >= from || second < to;
    if (inside) return &zone;
  }
  return nullptr;
}

// The whole call is charged at the rate of its start, even when it runs on into another zone.
// Without a matching zone or a readable stamp the tariff's plain unit applies.
Money CallCost(const Tariff& tariff, std::string_view line, std::int64_t seconds) {
  std::int64_t unitSeconds = tariff.UnitSeconds;
  Money unitPrice = tariff.UnitPrice;
  // A call of no seconds has no units to price, so its stamp need not be read.
  if (seconds > 0 && !tariff.Zones.empty()) {
    if (std::optional<StampTime> stamp = ReadStampTime(line)) {
      // The start: the stamp less the seconds, on the calendar.
      std::int64_t day = stamp->Day - seconds / 86400;
      std::int64_t second = stamp->Second - seconds % 86400;
      // One day borrowed is enough, since the remainder is below 86400. A stamp of 00:01:00 with
      // 120 seconds gives -60, which becomes 86340, or 23:59:00 the day before.
      if (second < 0) second += 86400, --day;
      if (const TariffZone* zone = ZoneOf(tariff, day, second)) {
        unitSeconds = zone->UnitSeconds;
        unitPrice = zone->UnitPrice;
      }
    }
  }
  // Rounds up to begun units: 61 seconds in units of 60 make 2. Adding the remainder test, rather
  // than unitSeconds - 1 before dividing, cannot overflow. The unit must not be 0, which the
  // parser ensures for the values it reads.
  std::int64_t units = seconds <= 0 ? 0 : seconds / unitSeconds + (seconds % unitSeconds != 0);
  // The cast comes before the product, so that it is formed in WideMoney. The call price is added
  // even when there are no units.
  return Narrowed(static_cast<WideMoney>(units) * unitPrice + tariff.CallPrice);
}

// Gives "file:3: message", or "file: message" when line is 0, for failures that belong to no line.
// The message is added as it stands, so text from the file must be quoted before.
std::string TariffFileError(const std::string& file, const TerminalQuoter& quoter, std::int64_t line,
                            std::string_view message) {
  std::string error = quoter.Quoted(file);
  if (line > 0) {
    error += ':';
    error += std::to_string(line);
  }
  error += ": ";
  error += message;
  return error;
}

// The largest tariff file read: far more than any plan needs.
constexpr std::size_t kMaxTariffBytes = std::size_t{1} << 20;

// An empty string means success. When the file cannot be read the tariff is left untouched, while
// a parse error leaves it partly filled.
std::string ReadTariffFile(const std::string& file, const TerminalQuoter& quoter, Tariff& tariff) {
  std::string text;
  // The error is an errno value; EFBIG gets wording of its own.
  if (int error = ReadSmallFile(file, kMaxTariffBytes, text); error != 0)
    return TariffFileError(file, quoter, 0, error == EFBIG ? "too large for a tariff file" : std::strerror(error));
  if (std::optional<TariffError> bad = ParseTariff(text, quoter, tariff))
    return TariffFileError(file, quoter, bad->Line, bad->Message);
  return {};
}

}  // namespace zevranto
