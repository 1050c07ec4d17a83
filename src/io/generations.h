// The log's generations, opened all at once before the first is read, so that a rotation
// of the logs during the run (the bare log becoming .1, .1 becoming .2, ...) neither loses
// a generation nor counts one twice.
#pragma once

#include <string>
#include <vector>

namespace zevranto {

struct OpenedGeneration {
  std::string Name;
  int Fd = -1;  // open, read-only and blocking, or -1
  int Error = 0;  // the errno of a failed open
};

// The name of a generation: the log's own for 0, else with ".1" to ".9".
std::string GenerationName(const std::string& logFileName, int generation);

// Opens every name, then looks at each name again and opens the whole set anew when one
// of them now names another file (or a file where there was none). The caller owns the
// descriptors.
std::vector<OpenedGeneration> OpenGenerations(const std::vector<std::string>& names);

// Whether not one of them exists: every open failed as for a name that names no file.
bool NoneExists(const std::vector<OpenedGeneration>& generations);

// Closes the descriptors that are still open.
void CloseGenerations(std::vector<OpenedGeneration>& generations);

// The generations' descriptors, closed on every way out.
struct OpenedGenerations {
  std::vector<OpenedGeneration> All;
  ~OpenedGenerations() { CloseGenerations(All); }
};

}  // namespace zevranto
