#include "cli/options.h"

#include <getopt.h>

#include <cstring>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "base/text_to_number.h"

namespace zevranto {

namespace {

enum LongOnly { kFormat = 256, kFrom, kTo, kPerConnection, kTariff, kCheck };

// A count of threads: 1 to 1024, in decimal digits.
std::optional<unsigned> JobCount(const char* text) {
  std::optional<unsigned> value = DigitsValue<unsigned>(text);
  if (!value || *value < 1 || *value > 1024) return std::nullopt;
  return value;
}

constexpr const char* kShortOptions = ":hVC:j:d";

constexpr option kLongOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"directory", required_argument, nullptr, 'C'},
    {"format", required_argument, nullptr, kFormat},
    {"from", required_argument, nullptr, kFrom},
    {"to", required_argument, nullptr, kTo},
    {"per-connection", no_argument, nullptr, kPerConnection},
    {"jobs", required_argument, nullptr, 'j'},
    {"tariff", required_argument, nullptr, kTariff},
    {"check", optional_argument, nullptr, kCheck},
    {"daily", no_argument, nullptr, 'd'},
    {nullptr, 0, nullptr, 0},
};

std::optional<Format> FormatNamed(const char* name) {
  if (std::strcmp(name, "table") == 0) return Format::Table;
  if (std::strcmp(name, "csv") == 0) return Format::Csv;
  if (std::strcmp(name, "json") == 0) return Format::Json;
  if (std::strcmp(name, "svg") == 0) return Format::Svg;
  return std::nullopt;
}

// The long options whose name begins with written (only the one whose name it is, when
// there is such), in the order of the table.
std::vector<const option*> LongOptionsNamed(std::string_view written) {
  std::vector<const option*> found;
  for (const option& known : kLongOptions) {
    if (!known.name) break;
    std::string_view name = known.name;
    if (name == written) return {&known};
    if (name.substr(0, written.size()) == written) found.push_back(&known);
  }
  return found;
}

// The word of the long option that getopt_long reports an error on, or null where it is a
// short one. Inside a word of short options getopt stays on that word until its last letter,
// so the word before optind may then be an earlier long option (as "--p" in "--p -net"); a
// long option's own error always leaves optind just past its word.
const char* LongOptionWord(char** argv, int shortOption) {
  const char* word = optind > 0 ? argv[optind - 1] : "";
  if (std::strncmp(word, "--", 2) != 0) return nullptr;
  if (shortOption == 0) return word;  // unknown or ambiguous: no letter is 0
  std::string_view written(word + 2, std::strcspn(word + 2, "="));
  std::vector<const option*> found = LongOptionsNamed(written);
  return found.size() == 1 && found[0]->val == shortOption ? word : nullptr;
}

// The option that getopt_long found, as a message names it: "--name" in full for a long
// one, however it was abbreviated, "-c" for a short one.
std::string OptionName(const char* longWord, int shortOption) {
  if (longWord) {
    std::string_view written(longWord + 2, std::strcspn(longWord + 2, "="));
    std::vector<const option*> found = LongOptionsNamed(written);
    if (found.size() == 1) return std::string("--") + found[0]->name;
    return "--" + std::string(written);
  }
  return std::string("-") + static_cast<char>(shortOption);
}

// What getopt_long reported as '?': an unknown or ambiguous option, or a value given to a
// long option that takes none.
std::string BadOption(const char* longWord, int shortOption, const TerminalQuoter& quoter) {
  if (!longWord) return "unknown option '" + quoter.Quoted(std::string(1, '-') + static_cast<char>(shortOption)) + "'";
  std::string_view written(longWord + 2, std::strcspn(longWord + 2, "="));
  std::vector<const option*> found = LongOptionsNamed(written);
  if (found.empty()) return "unknown option '--" + quoter.Quoted(written) + "'";
  if (found.size() > 1) {
    std::string error = "option '--" + quoter.Quoted(written) + "' is ambiguous:";
    for (std::size_t i = 0; i < found.size(); ++i) error += std::string(i == 0 ? " --" : ", --") + found[i]->name;
    return error;
  }
  return "option '--" + std::string(found[0]->name) + "' takes no value";
}

// An end of --from or --to: a month, or a whole year, which --from begins with its January
// and --to ends with its December.
std::optional<MonthNumber> RangeEnd(std::string_view text, bool from) {
  if (text.size() == 4 && text.find_first_not_of("0123456789") == std::string_view::npos)
    return MonthNumber::FromText(std::string(text) + (from ? "-01" : "-12"));
  return MonthNumber::FromText(text);
}

}  // namespace

std::string ParseOptions(int argc, char** argv, const TerminalQuoter& quoter, Options& values) {
  std::string error;
  opterr = 0;
  optind = 0;  // a fresh scan, also when called again
  for (;;) {
    int option = getopt_long(argc, argv, kShortOptions, kLongOptions, nullptr);
    if (option == -1) break;
    switch (option) {
      case 'h': values.Help = true; return error;
      case 'V': values.Version = true; return error;
      case 'C':
        if (*optarg != '\0') values.Directories.emplace_back(optarg);
        break;
      case kFormat:
        if (auto format = FormatNamed(optarg)) values.OutputFormat = *format;
        else error = "invalid format '" + quoter.Quoted(optarg) + "' (table, csv, json or svg)";
        break;
      case kFrom:
      case kTo:
        if (auto month = RangeEnd(optarg, option == kFrom)) (option == kFrom ? values.From : values.To) = month;
        else
          error = "invalid month '" + quoter.Quoted(optarg) + "' for --" + (option == kFrom ? "from" : "to") +
                  " (YYYY-MM or YYYY)";
        break;
      case kPerConnection: values.PerConnection = true; break;
      case 'd': values.Daily = true; break;
      case 'j':
        if (auto jobs = JobCount(optarg)) values.Jobs = jobs;
        else error = "invalid number of jobs '" + quoter.Quoted(optarg) + "' (1 to 1024)";
        break;
      case kTariff: values.TariffFile = optarg; break;
      case kCheck:
        values.Check = true;
        values.CheckedMonth.reset();
        if (!optarg) break;
        if (auto month = MonthNumber::FromText(optarg)) values.CheckedMonth = month;
        else error = "invalid month '" + quoter.Quoted(optarg) + "' for --check (YYYY-MM)";
        break;
      case ':': error = "option '" + OptionName(LongOptionWord(argv, optopt), optopt) + "' needs a value"; break;
      default: error = BadOption(LongOptionWord(argv, optopt), optopt, quoter);
    }
    if (!error.empty()) return error;
  }
  if (values.From && values.To && *values.From > *values.To) {
    error = "--from is later than --to";
    return error;
  }
  if (values.Check) {
    // The check takes one month of the months view, and its own lines.
    if (!values.TariffFile) error = "--check needs --tariff";
    else if (values.PerConnection) error = "--check cannot be used with --per-connection";
    else if (values.Daily) error = "--check cannot be used with --daily";
    else if (values.From) error = "--check cannot be used with --from";
    else if (values.To) error = "--check cannot be used with --to";
    else if (values.OutputFormat == Format::Csv || values.OutputFormat == Format::Svg)
      error =
          std::string("--check cannot be used with --format=") + (values.OutputFormat == Format::Csv ? "csv" : "svg");
    if (!error.empty()) return error;
  }
  if (values.Daily && values.PerConnection) {
    error = "--daily cannot be used with --per-connection";
    return error;
  }
  // The first operand that is not empty names the connection; the shell leaves "" as an
  // empty word, which counts as none. More operands are ignored.
  for (int i = optind; i < argc; ++i) {
    if (argv[i][0] != '\0') {
      values.Connection = argv[i];
      break;
    }
  }
  return error;
}

void ReadOnForTheRoute(int argc, char** argv, Options& values) {
  for (;;) {
    int option = getopt_long(argc, argv, kShortOptions, kLongOptions, nullptr);
    if (option == -1 || option == 'h' || option == 'V' || option == ':' || option == '?') return;
    if (option == kCheck) values.Check = true;
    if (option != kFormat) continue;
    std::optional<Format> format = FormatNamed(optarg);
    if (!format) return;
    values.OutputFormat = *format;
  }
}

std::string UsageErrorLine(const std::string& error) { return ErrorLine(error + " (try 'zevranto --help')"); }

std::string HelpText() {
  return "Usage: zevranto [OPTION]... [CONNECTION-NAME]\n"
         "Print the monthly traffic of the Tarvik dialer's connection log, found through\n"
         "the LogFile entry of isdn.cfg, with a Sum row per year. With CONNECTION-NAME,\n"
         "only the records whose CN= value is that name in double quotes count (a to z\n"
         "in any case).\n"
         "\n"
         "  -C, --directory=DIR   run in DIR, the dialer's program directory; a second\n"
         "                        -C is taken from the first\n"
         "      --format=FORMAT   table (the default), csv, json or svg (a bar chart)\n"
         "      --from=YYYY[-MM]  only records from this month on (a year: its January)\n"
         "      --to=YYYY[-MM]    only records up to this month (a year: its December)\n"
         "      --per-connection  a row per connection instead of a row per month\n"
         "  -d, --daily           a row per day instead of a row per month, with a Sum\n"
         "                        row per month\n"
         "  -j, --jobs=N          count the log with N threads (default: one per\n"
         "                        processor, but one from 9 on); the report is the\n"
         "                        same for every N\n"
         "      --tariff=FILE     add what each row cost under the plan in FILE\n"
         "      --check[=YYYY-MM] check this month (or that one) against the limits of\n"
         "                        the tariff and print only that; exit status 3 when\n"
         "                        a figure or its estimate is over its limit\n"
         "  -h, --help            show this text and exit\n"
         "  -V, --version         show the version and exit\n"
         "\n"
         "Options act in the order given: --help and --version end the reading. A name\n"
         "that begins with \"-\" is given after \"--\". Exit status: 0 when the report\n"
         "was printed, 1 when it could not be (the reason goes to standard error when\n"
         "the output is not a terminal), 2 for a usage error or a bad tariff file, 3\n"
         "when --check finds a limit over; a run ended by SIGTERM or SIGHUP ends by\n"
         "that signal. See zevranto(1).\n";
}

std::string VersionText() {
  return "zevranto " ZEVRANTO_VERSION
         "\n"
         "Copyright (C) 2026 Zevranto developers\n"
         "License Expat: the MIT License <https://spdx.org/licenses/MIT.html>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace zevranto
