// Which disconnect records a report counts: those of a connection, in a range of months.
#pragma once

#include <optional>

#include "records/connection_name.h"
#include "records/month_number.h"

namespace zevranto {

struct RecordChoice {
  ConnectionFilter Connection;  // empty: every connection
  std::optional<MonthNumber> From, To;  // both included; with either, only records of a valid month count
};

}  // namespace zevranto
