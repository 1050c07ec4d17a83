/*
 * Opens a list of files in order, then compares each name with its descriptor and starts over on a
 * mismatch, for a bounded number of rounds; a failed open keeps its place in the list, with its
 * errno.
 */
#include "io/generations.h"

#include <sys/stat.h>

#include <cerrno>

#include "io/platform.h"

namespace zevranto {

// A rotation may come between the opens; a few rounds are enough for one to fall between.
constexpr int kOpenRounds = 5;

static bool Missing(int error) { return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG; }

// Whether every name still names what was opened under it.
static bool Unchanged(const std::vector<OpenedGeneration>& generations) {
  for (const OpenedGeneration& generation : generations) {
    struct stat now {};
    // c_str() would end at an embedded NUL and stat a different, shorter name.
    bool exists = generation.Name.find('\0') == std::string::npos && ::stat(generation.Name.c_str(), &now) == 0;
    if (generation.Fd >= 0) {
      struct stat opened {};
      if (!exists || ::fstat(generation.Fd, &opened) != 0 || opened.st_dev != now.st_dev || opened.st_ino != now.st_ino)
        return false;
    } else if (Missing(generation.Error) && exists) {
      // Other failures, such as EACCES, cause no new round.
      return false;
    }
  }
  return true;
}

std::vector<OpenedGeneration> OpenGenerations(const std::vector<std::string>& names) {
  std::vector<OpenedGeneration> generations;
  for (int round = 0; round < kOpenRounds; ++round) {
    CloseGenerations(generations);
    generations.clear();
    for (const std::string& name : names) {
      int fd = OpenReadOnly(name);
      generations.push_back({name, fd >= 0 ? fd : -1, fd >= 0 ? 0 : -fd});
    }
    // When the last round fails this check too, its set is returned as it is.
    if (Unchanged(generations)) break;
  }
  return generations;
}

bool NoneExists(const std::vector<OpenedGeneration>& generations) {
  for (const OpenedGeneration& generation : generations)
    if (generation.Fd >= 0 || !Missing(generation.Error)) return false;
  // An empty list also gives true.
  return true;
}

void CloseGenerations(std::vector<OpenedGeneration>& generations) {
  for (OpenedGeneration& generation : generations) {
    if (generation.Fd >= 0) (void)CloseFile(generation.Fd);
    // Makes a second call harmless, as when ~OpenedGenerations follows an explicit close.
    generation.Fd = -1;
  }
}

std::string GenerationName(const std::string& logFileName, int generation) {
  if (generation == 0) return logFileName;
  // One digit only: 3 gives ".3", but 10 would give ".:".
  return logFileName + '.' + static_cast<char>('0' + generation);
}

}  // namespace zevranto
