// The pass over the log written as plainly as possible, as the yardstick of the real one:
// the lines split byte by byte, a search for each key, the table rendered. Both give the
// table's text, or the failure with its line.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "../reference_split.h"
#include "base/failure.h"
#include "io/line_reader.h"
#include "io/output.h"
#include "pass/log_pass.h"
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

inline std::string StraightforwardPass(const std::vector<std::string>& generations, const PassSettings& settings) {
  MemoryOutput output;
  DigitGrouping grouping{NationalSeparators{}};
  TableRenderer table(output.Out(), grouping, settings.PerConnection);
  LogPass pass;
  pass.Settings = settings;
  table.Begin();
  try {
    for (const std::string& bytes : generations) {
      std::int64_t number = 0;
      for (const std::string& line : ReferenceLines(bytes)) {
        ++number;
        ++pass.Statistics.LinesRead;
        if (line.find(kDisconnectKey) == std::string::npos) continue;
        if (!MatchesConnectionFilter(line, settings.ConnectionFilter)) continue;
        LinePeriod period = ReadLinePeriod(line);
        std::optional<int> month = MonthIndex(period);
        if ((settings.From || settings.To) &&
            (!month || (settings.From && *month < *settings.From) || (settings.To && *month > *settings.To)))
          continue;
        ++pass.Statistics.LinesProcessed;
        if (!settings.PerConnection) RollPeriod(pass.Months, table, period);
        try {
          TrafficTotals counters;
          for (const CounterField& field : kCounterFields)
            counters.*field.Member = FieldNumber(line, field.Key, settings.DecimalChar);
          if (settings.PerConnection)
            AddConnectionTotals(pass.Connections, FieldText(line, kConnectionKey, true), counters);
          else AddLineTotals(pass.Months, period, counters);
        } catch (Failure& failure) {
          failure.Line = number;
          throw;
        }
      }
    }
    FinishPass(pass, table);
  } catch (const Failure& failure) {
    return output.Text() + FailureText(failure);
  }
  return output.Text();
}

// The real pass over the same generations, read with blocks of blockSize bytes.
inline std::string RealPass(const std::vector<std::string>& generations, const PassSettings& settings,
                            std::size_t blockSize) {
  MemoryOutput output;
  DigitGrouping grouping{NationalSeparators{}};
  TableRenderer table(output.Out(), grouping, settings.PerConnection);
  LogPass pass;
  pass.Settings = settings;
  LineReader reader(&output.Out(), blockSize);
  table.Begin();
  try {
    for (const std::string& bytes : generations) {
      int fd = ::memfd_create("generation", MFD_CLOEXEC);
      if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return "write failed";
      int status = reader.Open("/proc/self/fd/" + std::to_string(fd));
      ::close(fd);
      if (status != 0) return "open failed";
      CountGeneration(pass, reader, table);
      reader.Close();
    }
    FinishPass(pass, table);
  } catch (const Failure& failure) {
    return output.Text() + FailureText(failure);
  }
  return output.Text();
}

}  // namespace zevranto::testing
