// The command line: zevranto [OPTION]... [CONNECTION-NAME], read with getopt_long.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "io/terminal_text.h"
#include "records/month_number.h"

namespace zevranto {

enum class Format { Table, Csv, Json, Svg };

struct Options {
  bool Help = false;
  bool Version = false;
  std::vector<std::string> Directories;  // each -C, entered in turn from the one before; empty ones left out
  Format OutputFormat = Format::Table;
  std::optional<MonthNumber> From;  // --from and --to, both included
  std::optional<MonthNumber> To;
  bool PerConnection = false;
  bool Daily = false;  // -d: a row per day and a Sum row per month
  std::optional<unsigned> Jobs;  // -j: threads for the log pass; none: DefaultJobs()
  std::optional<std::string> TariffFile;  // --tariff: every row gets its cost
  bool Check = false;  // --check: the month against the tariff's limits, instead of the report
  std::optional<MonthNumber> CheckedMonth;  // --check=YYYY-MM; none: the current month
  std::string Connection;  // the first operand that is not empty; empty: all connections
};

// The options are read in order into values: --help or --version acts where it is read, and
// nothing after it is looked at. Returns a usage error, as its line says it, or empty when
// the line is fine. Texts from the command line in an error are quoted for a terminal.
std::string ParseOptions(int argc, char** argv, const TerminalQuoter& quoter, Options& values);

// Reads on from where ParseOptions stands, taking only the format and --check into values:
// what sends a failure's report. Allocates nothing, for a failed allocation in the reading
// where not even the exception can be had.
void ReadOnForTheRoute(int argc, char** argv, Options& values);

// The line of a usage error on standard error, LF ended.
std::string UsageErrorLine(const std::string& error);

// The texts of --help and --version.
std::string HelpText();
std::string VersionText();

}  // namespace zevranto
