// Random isdn.cfg contents: the lookup must find what a plain reading of the rules finds.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "../reference_split.h"
#include "run/config_lookup.h"

namespace {

std::string ReferenceLogFileName(std::string_view bytes) {
  for (const std::string& line : zevranto::testing::ReferenceLines(bytes)) {
    std::size_t key = line.find("LogFile"), colon = line.find(':');
    if (key == std::string::npos || colon == std::string::npos || colon < key) continue;
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(' '));
    value.erase(value.find_last_not_of(' ') + 1);
    return value;
  }
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char dir[] = "/tmp/zevranto-fuzz-XXXXXX";
  if (!::mkdtemp(dir) || ::chdir(dir) != 0) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zevranto;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream config("isdn.cfg", std::ios::binary | std::ios::trunc);
    config.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  Console console;
  console.Fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  TextInput input;
  input.BufferSize = 1 + size % 61;
  std::string logFileName;
  bool found = FindLogFileName(input, console, logFileName);
  ::close(console.Fd);
  std::string expected = ReferenceLogFileName(bytes);
  if (found != !expected.empty() || logFileName != expected || input.Fd != -1) abort();
  return 0;
}
