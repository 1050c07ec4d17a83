#include "cli/options.h"

#include <getopt.h>

#include <cstring>

namespace zevranto {

namespace {

enum LongOnly { kFormat = 256, kFrom, kTo, kPerConnection };

constexpr option kLongOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"directory", required_argument, nullptr, 'C'},
    {"format", required_argument, nullptr, kFormat},
    {"from", required_argument, nullptr, kFrom},
    {"to", required_argument, nullptr, kTo},
    {"per-connection", no_argument, nullptr, kPerConnection},
    {nullptr, 0, nullptr, 0},
};

// YYYY-MM with a month from 01 to 12, as year * 12 + month - 1.
std::optional<int> YearMonth(const char* text) {
  if (std::strlen(text) != 7 || text[4] != '-') return std::nullopt;
  int year = 0, month = 0;
  for (int i = 0; i < 4; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    year = year * 10 + (text[i] - '0');
  }
  for (int i = 5; i < 7; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    month = month * 10 + (text[i] - '0');
  }
  if (month < 1 || month > 12) return std::nullopt;
  return year * 12 + month - 1;
}

std::optional<Format> FormatNamed(const char* name) {
  if (std::strcmp(name, "table") == 0) return Format::Table;
  if (std::strcmp(name, "csv") == 0) return Format::Csv;
  if (std::strcmp(name, "json") == 0) return Format::Json;
  if (std::strcmp(name, "svg") == 0) return Format::Svg;
  return std::nullopt;
}

// The option as the user wrote it, for a message: "--name" or "-c".
std::string OptionAsWritten(char** argv, int index, int shortOption) {
  const char* word = index > 0 ? argv[index - 1] : "";
  if (std::strncmp(word, "--", 2) == 0) return std::string(word, std::strcspn(word, "="));
  return std::string("-") + static_cast<char>(shortOption);
}

// Whether word is "--name=value" for the long option of val that takes no value.
bool TakesNoValue(const char* word, int val) {
  if (std::strncmp(word, "--", 2) != 0 || !std::strchr(word, '=')) return false;
  std::string name(word + 2, std::strcspn(word + 2, "="));
  for (const option& known : kLongOptions)
    if (known.name && known.val == val && name == known.name) return true;
  return false;
}

}  // namespace

ParsedOptions ParseOptions(int argc, char** argv) {
  ParsedOptions parsed;
  Options& values = parsed.Values;
  opterr = 0;
  optind = 0;  // a fresh scan, also when called again
  for (;;) {
    int option = getopt_long(argc, argv, ":hVC:", kLongOptions, nullptr);
    if (option == -1) break;
    switch (option) {
      case 'h': values.Help = true; break;
      case 'V': values.Version = true; break;
      case 'C': values.Directory = optarg; break;
      case kFormat:
        if (auto format = FormatNamed(optarg)) values.OutputFormat = *format;
        else parsed.Error = "invalid format '" + std::string(optarg) + "' (table, csv, json or svg)";
        break;
      case kFrom:
      case kTo:
        if (auto month = YearMonth(optarg)) (option == kFrom ? values.From : values.To) = month;
        else
          parsed.Error =
              "invalid month '" + std::string(optarg) + "' for --" + (option == kFrom ? "from" : "to") + " (YYYY-MM)";
        break;
      case kPerConnection: values.PerConnection = true; break;
      case ':': parsed.Error = "option '" + OptionAsWritten(argv, optind, optopt) + "' needs a value"; break;
      default:
        if (optopt == 0) {
          const char* word = argv[optind - 1];
          parsed.Error = "unknown option '" + std::string(word, std::strcspn(word, "=")) + "'";
        } else if (TakesNoValue(argv[optind - 1], optopt)) {
          parsed.Error = "option '" + OptionAsWritten(argv, optind, optopt) + "' takes no value";
        } else {
          parsed.Error = std::string("unknown option '-") + static_cast<char>(optopt) + "'";
        }
    }
    if (!parsed.Error.empty()) return parsed;
  }
  if (values.From && values.To && *values.From > *values.To) {
    parsed.Error = "--from is later than --to";
    return parsed;
  }
  // The first operand that is not empty names the connection; the shell leaves "" as an
  // empty word, which counts as none. More operands are ignored.
  for (int i = optind; i < argc; ++i) {
    if (argv[i][0] != '\0') {
      values.Connection = argv[i];
      break;
    }
  }
  return parsed;
}

std::string UsageErrorLine(const std::string& error) { return "zevranto: " + error + " (try 'zevranto --help')\n"; }

std::string HelpText() {
  return "Usage: zevranto [OPTION]... [CONNECTION-NAME]\n"
         "Print the monthly traffic of the Tarvik dialer's connection log, found through the\n"
         "LogFile entry of isdn.cfg, with a Sum row per year. With CONNECTION-NAME, only the\n"
         "records whose CN= value is that name in double quotes count (a to z in any case).\n"
         "\n"
         "  -C, --directory=DIR   run in DIR, the dialer's program directory\n"
         "      --format=FORMAT   table (the default), csv, json or svg (a bar chart)\n"
         "      --from=YYYY-MM    only records from this month on\n"
         "      --to=YYYY-MM      only records up to this month\n"
         "      --per-connection  a row per connection instead of a row per month\n"
         "  -h, --help            show this text and exit\n"
         "  -V, --version         show the version and exit\n"
         "\n"
         "A name that begins with \"-\" is given after \"--\". Exit status: 0 when the report\n"
         "was printed, 1 when it could not be (the reason goes to standard error when the\n"
         "output is not a terminal), 2 for a usage error. See zevranto(1).\n";
}

std::string VersionText() {
  return "zevranto " ZEVRANTO_VERSION
         "\n"
         "The monthly traffic report of the Tarvik dialer's connection log.\n";
}

}  // namespace zevranto
