// The pass over the log written as plainly as possible, as the yardstick of the real one:
// the lines split byte by byte, a search for each key, the table rendered (a row per
// month, per day or per connection). Both give the
// table's text, or the failure with its line.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../reference_split.h"
#include "base/failure.h"
#include "io/generations.h"
#include "io/line_reader.h"
#include "io/output.h"
#include "months/connection_totals.h"
#include "months/month_runs.h"
#include "pass/log_pass.h"
#include "pass/pieces.h"
#include "plain_costs.h"
#include "records/connection_name.h"
#include "records/record_fields.h"
#include "render/table.h"

namespace zevranto::testing {

// An output into an in-memory file, and what reached it.
class MemoryOutput {
 public:
  MemoryOutput() : fd_(::memfd_create("table", MFD_CLOEXEC)), out_(fd_, false) {}
  ~MemoryOutput() { ::close(fd_); }
  Output& Out() { return out_; }
  std::string Text() {
    out_.Flush();
    std::string text;
    char buffer[4096];
    for (off_t at = 0;;) {
      ssize_t n = ::pread(fd_, buffer, sizeof buffer, at);
      if (n <= 0) return text;
      text.append(buffer, static_cast<std::size_t>(n));
      at += n;
    }
  }

 private:
  int fd_;
  Output out_;
};

inline std::string FailureText(const Failure& failure) {
  return "failure: " + failure.Message + " at line " + std::to_string(failure.Line);
}

// Sums that fail as the program's do: EInvalidOp beyond the signed 64-bit range.
inline TrafficTotals PlainSum(const TrafficTotals& a, const TrafficTotals& b) {
  TrafficTotals sum;
  for (const CounterField& field : kCounterFields)
    if (__builtin_add_overflow(a.*field.Member, b.*field.Member, &(sum.*field.Member))) RaiseInvalidOp();
  return sum;
}
inline CallTotals PlainSum(const CallTotals& a, const CallTotals& b) {
  CallTotals sum{PlainSum(static_cast<const TrafficTotals&>(a), b)};
  if (__builtin_add_overflow(a.Cost, b.Cost, &sum.Cost)) RaiseInvalidOp();
  return sum;
}

// Which report: a row per month, per connection, or per day.
enum class ReportView { Months, Connections, Days };

// The months, the days and the connections kept as plainly as can be: the texts of the last
// record's month, year and day, the sums of the open day, month and year; a list of names.
struct PlainTotals {
  std::string Month, Year, Day;  // of the last record; an empty month: nothing is open
  TrafficTotals DaySums, MonthSums, YearSums;  // without costs: a day's and a month's are in their calls
  WideMoney DayCalls = 0, MonthCalls = 0;
  std::int64_t MonthRecords = 0;
  Money YearCost = 0;  // of the month rows told
  const Tariff* Costs = nullptr;
  struct Named {
    std::string Name, Key;
    CallTotals Sums;
  };
  std::vector<Named> Connections;
  CallTotals All;
};

// A row of sums, labelled with the texts.
inline PeriodRow PlainRow(const TrafficTotals& sums, const std::string& month, const std::string& year,
                          const std::string& day = {}) {
  PeriodRow row;
  static_cast<RowFigures&>(row) = FiguresOf(sums);
  row.Month = month;
  row.Year = year;
  row.Day = day;
  return row;
}

// A month row, or the Sum row of a month of days: what the month costs either way.
inline void TellMonth(PlainTotals& t, Renderer& renderer, bool ofDays = false) {
  PeriodRow row = PlainRow(t.MonthSums, t.Month, t.Year);
  if (t.Costs) row.Cost = PlainMonthCost(*t.Costs, t.MonthCalls, t.MonthSums, t.MonthRecords);
  if (ofDays) {
    renderer.MonthSummed(row);
  } else {
    renderer.MonthEnded(row);
    if (__builtin_add_overflow(t.YearCost, row.Cost, &t.YearCost)) RaiseInvalidOp();
  }
  t.MonthSums = {};
  t.MonthCalls = 0;
  t.MonthRecords = 0;
}

inline void TellYear(PlainTotals& t, Renderer& renderer) {
  PeriodRow row;
  static_cast<RowFigures&>(row) = FiguresOf(t.YearSums);
  row.Cost = t.YearCost;
  row.Year = t.Year;
  renderer.YearEnded(row);
  t.YearSums = {};
  t.YearCost = 0;
}

// A day costs its calls alone.
inline void TellDay(PlainTotals& t, Renderer& renderer) {
  PeriodRow row = PlainRow(t.DaySums, t.Month, t.Year, t.Day);
  if (t.DayCalls > INT64_MAX) RaiseInvalidOp();
  row.Cost = static_cast<Money>(t.DayCalls);
  renderer.DayEnded(row);
  t.DaySums = {};
  t.DayCalls = 0;
}

inline std::string StraightforwardPass(const std::vector<std::string>& generations, const PassSettings& settings,
                                       ReportView view) {
  bool perConnection = view == ReportView::Connections, daily = view == ReportView::Days;
  MemoryOutput output;
  DigitGrouping grouping{NationalSeparators{}};
  TableRenderer table(output.Out(), grouping);
  ReportShape shape;
  shape.PerConnection = perConnection;
  shape.Daily = daily;
  shape.Costs = settings.Costs != nullptr;
  table.Begin(shape);
  table.RowsBegin();
  RunStatistics statistics;
  PlainTotals t;
  t.Costs = settings.Costs;
  try {
    for (const std::string& bytes : generations) {
      std::int64_t number = 0;
      for (const std::string& line : ReferenceLines(bytes)) {
        ++number;
        ++statistics.LinesRead;
        if (line.find(kDisconnectKey) == std::string::npos) continue;
        if (!settings.Records.Connection.Matches(line)) continue;
        LinePeriod period = ReadLinePeriod(line);
        std::optional<MonthNumber> month = MonthNumber::FromPeriod(period);
        if ((settings.Records.From || settings.Records.To) &&
            (!month || (settings.Records.From && *month < *settings.Records.From) ||
             (settings.Records.To && *month > *settings.Records.To)))
          continue;
        ++statistics.LinesProcessed;
        bool newMonth = period.Month != t.Month || period.Year != t.Year;
        if (daily && !t.Month.empty() && (newMonth || period.Day != t.Day)) {
          TellDay(t, table);
          if (newMonth) TellMonth(t, table, true);
        } else if (!perConnection && !daily && !t.Month.empty() && newMonth) {
          TellMonth(t, table);
          if (period.Year != t.Year) TellYear(t, table);
        }
        try {
          CallTotals counters;
          for (const CounterField& field : kCounterFields)
            counters.*field.Member = FieldNumber(line, field.Key, settings.DecimalChar);
          if (settings.Costs) counters.Cost = PlainCallCost(*settings.Costs, line, counters.Seconds);
          if (perConnection) {
            std::string name(FieldText(line, kConnectionKey, true));
            CallTotals all = PlainSum(t.All, counters);
            std::size_t i = 0;
            while (i < t.Connections.size() && t.Connections[i].Key != ToUpperAscii(name)) ++i;
            CallTotals sums = PlainSum(i < t.Connections.size() ? t.Connections[i].Sums : CallTotals{}, counters);
            if (i == t.Connections.size()) t.Connections.push_back({name, ToUpperAscii(name), {}});
            t.Connections[i].Sums = sums;
            t.All = all;
          } else {
            WideMoney cost = counters.Cost;
            TrafficTotals monthSums = PlainSum(t.MonthSums, counters);
            // The sums of the rows of the view: a day's or a year's, not both.
            if (daily) t.DaySums = PlainSum(t.DaySums, counters);
            else t.YearSums = PlainSum(t.YearSums, counters);
            t.MonthSums = monthSums;
            t.MonthCalls += cost;
            t.DayCalls += cost;
            ++t.MonthRecords;
            t.Month = period.Month;
            t.Year = period.Year;
            t.Day = period.Day;
          }
        } catch (Failure& failure) {
          failure.Line = number;
          throw;
        }
      }
    }
    if (perConnection) {
      std::vector<std::string_view> names;
      for (const auto& c : t.Connections) names.push_back(c.Name);
      table.ConnectionsBegin(names);
      auto row = [](std::string_view name, const CallTotals& sums) {
        ConnectionRow r;
        static_cast<RowFigures&>(r) = FiguresOf(sums);
        r.Cost = sums.Cost;  // a connection costs its calls alone
        r.Name = name;
        return r;
      };
      for (const auto& c : t.Connections) table.ConnectionEnded(row(c.Name, c.Sums));
      table.ConnectionsTotal(row({}, t.All));
    } else if (daily) {
      TellDay(t, table);
      TellMonth(t, table, true);
    } else {
      TellMonth(t, table);
      TellYear(t, table);
    }
    table.End(statistics);
  } catch (const Failure& failure) {
    return output.Text() + FailureText(failure);
  }
  return output.Text();
}

// A renderer of the report, writing to out; none: the table.
using MakeRenderer = std::function<std::unique_ptr<Renderer>(Output& out, const DigitGrouping& grouping)>;

// The real pass over the same generations, read with blocks of blockSize bytes; with more
// jobs than one, in pieces of about pieceSize bytes.
inline std::string RealPass(const std::vector<std::string>& generations, const PassSettings& settings,
                            ReportView report, std::size_t blockSize, unsigned jobs = 1,
                            std::size_t pieceSize = std::size_t{1} << 20, const MakeRenderer& make = {}) {
  bool perConnection = report == ReportView::Connections;
  MemoryOutput output;
  DigitGrouping grouping{NationalSeparators{}};
  std::unique_ptr<Renderer> made =
      make ? make(output.Out(), grouping) : std::make_unique<TableRenderer>(output.Out(), grouping);
  Renderer& table = *made;
  ReportShape shape;
  shape.PerConnection = perConnection;
  shape.Daily = report == ReportView::Days;
  shape.Costs = settings.Costs != nullptr;
  MonthRuns months(settings.Costs, shape.Daily ? RunRows::Days : RunRows::Months);
  ConnectionTotals connections;
  Summary& view = perConnection ? static_cast<Summary&>(connections) : months;
  LogPass pass;
  pass.Settings = settings;
  pass.Jobs = jobs;
  pass.PieceSize = pieceSize;
  LineReader reader(&output.Out(), blockSize);
  table.Begin(shape);
  table.RowsBegin();
  // Every generation opened before the first is read, as the program opens them: those in a
  // row are counted in pieces together.
  std::vector<OpenedGeneration> opened;
  for (const std::string& bytes : generations) {
    int fd = ::memfd_create("generation", MFD_CLOEXEC);
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return "write failed";
    std::string name = "/proc/self/fd/" + std::to_string(fd);
    opened.push_back({name, ::open(name.c_str(), O_RDONLY | O_CLOEXEC)});
    ::close(fd);
    if (opened.back().Fd < 0) return "open failed";
  }
  OpenedGenerations closing{opened};
  try {
    CountOpenedGenerations(pass, reader, closing.All, view, table);
    FinishPass(pass, view, table);
  } catch (const Failure& failure) {
    return output.Text() + FailureText(failure);
  }
  return output.Text();
}

}  // namespace zevranto::testing
