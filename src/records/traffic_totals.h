#pragma once

#include <cstdint>

namespace zevranto {

// The four counters of a log line, a month or a year, and what the calls cost.
struct TrafficTotals {
  std::int64_t Received = 0;
  std::int64_t Sent = 0;
  std::int64_t Seconds = 0;
  std::int64_t Errors = 0;
  // Ten-thousandths of the currency: no key fills it; a call's is reckoned from its TT and
  // its time stamp with a tariff, a row's from its calls and the plan.
  std::int64_t Cost = 0;
};

}  // namespace zevranto
