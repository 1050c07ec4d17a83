#pragma once

#include <cstdint>

namespace zevranto {

// The four counters of a log line, a month or a year.
struct TrafficTotals {
  std::int64_t Received = 0;
  std::int64_t Sent = 0;
  std::int64_t Seconds = 0;
  std::int64_t Errors = 0;
};

}  // namespace zevranto
