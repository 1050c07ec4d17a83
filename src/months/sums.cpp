/*
 * Adds up counters and costs with a range check on each addition, bounds how far a stretch of
 * calls can move a sum, and lists the columns of a row. AddReach gathers that bound call by call,
 * and WithinReach tests a base against it, so a caller can know beforehand whether the additions
 * will fit. Shared templates do the work over a list of members, which decides whether the cost is
 * included.
 */
#include "months/sums.h"

#include <cstdint>

#include "base/failure.h"
#include "months/summary.h"
#include "records/record_format.h"

#include <array>
#include <utility>

namespace zevranto {

std::int64_t CheckedSum(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) RaiseInvalidOp();
  return sum;
}

// Each of the members summed, the counters and money alike.
template <typename Totals, std::size_t kCount>
static Totals Summed(const Totals& a, const Totals& b, const std::array<std::int64_t Totals::*, kCount>& members) {
  Totals sum;
  for (auto member : members) sum.*member = CheckedSum(a.*member, b.*member);
  return sum;
}

CallTotals SumOf(const CallTotals& totals, const CallTotals& call) { return Summed(totals, call, kSummedMembers); }

// The negation is unsigned, so that -2^63 yields 2^63 instead of overflowing.
static std::uint64_t Magnitude(std::int64_t value) {
  return value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

// Magnitudes are added, not values, because a sum can stray before it comes back: calls of 5 and
// -5 give a reach of 10, though they add up to 0.
void AddReach(CallTotals& reach, const CallTotals& call) {
  constexpr std::uint64_t kMax = static_cast<std::uint64_t>(INT64_MAX);
  for (auto member : kSummedMembers) {
    std::uint64_t sum = static_cast<std::uint64_t>(reach.*member) + Magnitude(call.*member);
    // Stopping at the maximum also keeps the member non-negative, which its cast to unsigned at
    // the next call relies on.
    reach.*member = static_cast<std::int64_t>(sum > kMax ? kMax : sum);  // no wrap: both at most 2^63
  }
}

// The sign of base is ignored, so the answer is cautious: with a base of -10 a reach is judged as
// with 10. A false means that the sum might leave the range, not that it will.
template <typename Totals, std::size_t kCount>
static bool Within(const Totals& base, const Totals& reach, const std::array<std::int64_t Totals::*, kCount>& members) {
  constexpr std::uint64_t kMax = static_cast<std::uint64_t>(INT64_MAX);
  for (auto member : members) {
    // Below the maximum with room to spare: the lowest value, -2^63, needs one more.
    std::uint64_t far = Magnitude(base.*member) + static_cast<std::uint64_t>(reach.*member);
    // A reach that stopped at the maximum is refused even for a base of 0, so the true size lost
    // there does not matter.
    if (far >= kMax) return false;
  }
  return true;
}

bool WithinReach(const TrafficTotals& base, const TrafficTotals& reach) { return Within(base, reach, kCounterMembers); }

bool WithinReach(const CallTotals& base, const CallTotals& reach) { return Within(base, reach, kSummedMembers); }

// 3601 seconds give 3660 / 60 = 61 minutes; the check covers the addition of 59.
std::int64_t BegunMinutes(std::int64_t seconds) { return CheckedSum(seconds, 59) / 60; }

std::int64_t TotalOf(const TrafficTotals& totals) { return CheckedSum(totals.Received, totals.Sent); }

std::int64_t RowFigures::Minutes() const { return BegunMinutes(Totals.Seconds); }

// A counter's value, by its place in the table of the record format.
template <std::size_t kField>
static std::int64_t CounterValue(const RowFigures& row) {
  return row.Totals.*kCounterFields[kField].Member;
}
template <std::size_t... kFields>
static constexpr std::array<std::int64_t (*)(const RowFigures&), kCounterCount> CounterValues(
    std::index_sequence<kFields...>) {
  return {&CounterValue<kFields>...};
}
static constexpr auto kCounterValues = CounterValues(std::make_index_sequence<kCounterCount>());

std::span<const RowColumn> RowColumns(bool costs) {
  // Built at the first call and kept, so the spans returned stay valid for later use.
  static const std::vector<RowColumn> columns = [] {
    // What follows a counter: the derived values.
    struct Derived {
      std::int64_t TrafficTotals::*After;
      RowColumn Column;
    };
    const Derived derived[] = {
        {&TrafficTotals::Sent, {"total", [](const RowFigures& row) { return row.Total; }}},
        {&TrafficTotals::Sent, {"mbyte", [](const RowFigures& row) { return row.MByte; }}},
        {&TrafficTotals::Seconds, {"minutes", [](const RowFigures& row) { return row.Minutes(); }}},
    };
    std::vector<RowColumn> list;
    for (std::size_t i = 0; i < kCounterCount; ++i) {
      list.push_back({kCounterFields[i].Name, kCounterValues[i]});
      // Values derived from the same counter keep their order in the array: total, then mbyte,
      // after Sent.
      for (const Derived& d : derived)
        if (d.After == kCounterFields[i].Member) list.push_back(d.Column);
    }
    // Must stay last, since the list without costs is this one cut short by one.
    list.push_back({"cost", [](const RowFigures& row) { return row.Cost; }, true});
    return list;
  }();
  return std::span<const RowColumn>(columns).first(costs ? columns.size() : columns.size() - 1);
}

}  // namespace zevranto
