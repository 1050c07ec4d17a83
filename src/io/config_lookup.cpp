#include "io/config_lookup.h"

#include <cerrno>

#include "base/failure.h"

namespace zevranto {

// A line is an entry when "LogFile" occurs in it and the line's first colon stands after
// it; the value is what follows that colon, without spaces at its ends.
static bool EntryValue(std::string_view line, std::string_view& value) {
  std::size_t key = line.find("LogFile");
  std::size_t colon = line.find(':');
  if (key == std::string_view::npos || colon == std::string_view::npos || colon < key) return false;
  value = line.substr(colon + 1);
  std::size_t first = value.find_first_not_of(' ');
  value = first == std::string_view::npos ? std::string_view()
                                          : value.substr(first, value.find_last_not_of(' ') + 1 - first);
  return true;
}

LogLookup FindLogFileName(LineReader& reader, const std::string& configPath) {
  LogLookup lookup;
  if (int error = reader.Open(configPath); error != 0) {
    lookup.Error = LookupError::NoConfigFile;
    lookup.OpenError = error;
    return lookup;
  }
  // Lines after the first entry are never read.
  for (std::string_view line, value; reader.Next(line);) {
    if (EntryValue(line, value)) {
      lookup.LogFileName.assign(value);
      break;
    }
  }
  reader.Close();
  if (lookup.LogFileName.empty()) lookup.Error = LookupError::NoLogFileEntry;
  return lookup;
}

std::string LookupErrorText(const LogLookup& lookup, const std::string& configPath) {
  if (lookup.Error == LookupError::NoLogFileEntry) return configPath + ": no LogFile entry";
  // One that is there but cannot be read is named with the reason.
  if (lookup.OpenError == ENOENT || lookup.OpenError == ENOTDIR)
    return configPath + " not found (run it in the dialer's program directory, or give -C DIR)";
  return configPath + ": " + IoErrorMessage(lookup.OpenError);
}

}  // namespace zevranto
