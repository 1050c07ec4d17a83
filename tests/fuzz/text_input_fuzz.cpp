// Random bytes through the text input with a random buffer size: the lines must be those of
// the reference split.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "../reference_split.h"
#include "run/text_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zevranto;
  if (size == 0) return 0;
  static const int fd = ::memfd_create("fuzz", 0);
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
    abort();

  TextInput input;
  input.BufferSize = data[0] < 200 ? 1 + data[0] % 67 : std::size_t{1} << (data[0] % 17);
  if (OpenTextInput(input, "/proc/self/fd/" + std::to_string(fd)) != 0) abort();
  std::vector<std::string> lines;
  while (!AtEndOfText(input)) lines.emplace_back(ReadTextLine(input));
  if (input.Status != 0 || lines != testing::ReferenceLines(bytes)) abort();
  return 0;
}
