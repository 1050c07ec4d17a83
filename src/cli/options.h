// The command line: zevranto [OPTION]... [CONNECTION-NAME], read with getopt_long.
#pragma once

#include <optional>
#include <string>

namespace zevranto {

enum class Format { Table, Csv, Json, Svg };

struct Options {
  bool Help = false;
  bool Version = false;
  std::string Directory;  // -C: entered before the isdn.cfg lookup; empty: stay
  Format OutputFormat = Format::Table;
  std::optional<int> From;  // --from and --to as year * 12 + month - 1, both included
  std::optional<int> To;
  bool PerConnection = false;
  std::string Connection;  // the first operand that is not empty; empty: all connections
};

struct ParsedOptions {
  Options Values;
  std::string Error;  // a usage error, as its line says it; empty when the line is fine
};

ParsedOptions ParseOptions(int argc, char** argv);

// The line of a usage error on standard error, LF ended.
std::string UsageErrorLine(const std::string& error);

// The texts of --help and --version.
std::string HelpText();
std::string VersionText();

}  // namespace zevranto
