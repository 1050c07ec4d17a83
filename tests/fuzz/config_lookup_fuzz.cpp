// Random isdn.cfg contents: the lookup must find what a plain reading of the rules finds.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "../reference_split.h"
#include "io/config_lookup.h"

namespace {

// The first line holding "LogFile" with no colon before it decides, even if its value is blank:
// "LogFile:" ahead of "LogFile: a" gives an empty name, while "x: LogFile: a" is passed over.
std::string ReferenceLogFileName(std::string_view bytes) {
  for (const std::string& line : zevranto::testing::ReferenceLines(bytes)) {
    std::size_t key = line.find("LogFile"), colon = line.find(':');
    if (key == std::string::npos || colon == std::string::npos || colon < key) continue;
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(' '));
    // On a blank value the search gives npos, and npos + 1 wraps to 0, a valid position in an
    // empty string.
    value.erase(value.find_last_not_of(' ') + 1);
    return value;
  }
  return {};
}

}  // namespace

static std::string gConfigPath;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char dir[] = "/tmp/zevranto-fuzz-XXXXXX";
  if (!::mkdtemp(dir)) abort();
  gConfigPath = std::string(dir) + "/isdn.cfg";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zevranto;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  {
    // The inner scope closes the stream, so the bytes are flushed before the lookup opens the
    // path.
    std::ofstream config(gConfigPath, std::ios::binary | std::ios::trunc);
    config.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // Block sizes run from 1 to 61.
  LineReader reader(nullptr, 1 + size % 61);
  LogLookup lookup = FindLogFileName(reader, gConfigPath);
  std::string expected = ReferenceLogFileName(bytes);
  bool found = lookup.Error == LookupError::None;
  // An empty expected name must come back as an error.
  if (found != !expected.empty() || lookup.LogFileName != expected || reader.IsOpen()) abort();
  return 0;
}
