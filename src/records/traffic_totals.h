#pragma once

#include <cstdint>

#include "records/money.h"

namespace zevranto {

// The four counters of a log line, a month or a year.
struct TrafficTotals {
  std::int64_t Received = 0;
  std::int64_t Sent = 0;
  std::int64_t Seconds = 0;
  std::int64_t Errors = 0;
};

// A record's counters and what its call costs (0 without a tariff: no key fills it, it is
// reckoned from the TT and the time stamp); summed, those of calls. No row's cost: a month
// row's takes the plan's fee and charges too.
struct CallTotals : TrafficTotals {
  Money Cost = 0;
};

}  // namespace zevranto
