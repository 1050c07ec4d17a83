/*
 * Turns a month's checked limits into text, as one line per limit or as a JSON object.
 * MonthChecked only appends to text_, which End writes out in one go. Shape has to come before
 * MonthChecked, since the text lines take their currency from it.
 */
#include "render/check_lines.h"

#include "render/escape.h"

namespace zevranto {

namespace {

std::string WideText(WideFigure value) {
  std::string text;
  AppendWhole(text, value);
  return text;
}

std::string_view MeasureName(LimitMeasure measure) {
  switch (measure) {
    case LimitMeasure::Minutes: return "minutes";
    case LimitMeasure::MByte: return "mbyte";
    case LimitMeasure::Cost: return "cost";
  }
  return {};
}

// Whole minutes and MByte as they are; cents (never below 0) as 1234.56.
std::string FigureText(const LimitCheck& check, WideFigure value) {
  // A cost of 3120 becomes 31.20 (3120 / 100 is 31, then the digits 2 and 0), while 3120 minutes
  // stay 3120.
  if (check.Measure != LimitMeasure::Cost) return WideText(value);
  std::string text;
  AppendCents(text, value);
  return text;
}

}  // namespace

void CheckRenderer::MonthChecked(const MonthCheck& check) {
  std::string period = check.Month.Text();
  if (json_) {
    text_ = "{\"period\":";
    AppendJsonString(text_, period);
    text_ += ",\"checks\":[";
  }
  bool first = true;
  for (const LimitCheck& limit : check.Checks) {
    // Once true it stays true, so a later month within its limits cannot clear the exit status.
    over_ = over_ || limit.Over || limit.EstimatedOver;
    if (json_) {
      text_ += first ? "{" : ",{";
      first = false;
      text_ += "\"measure\":\"" + std::string(MeasureName(limit.Measure)) +
               "\",\"value\":" + FigureText(limit, limit.Value) + ",\"limit\":" + FigureText(limit, limit.Limit) +
               ",\"estimate\":" + (limit.Estimate ? FigureText(limit, *limit.Estimate) : "null") +
               ",\"over\":" + (limit.Over || limit.EstimatedOver ? "true" : "false") + "}";
      continue;
    }
    // "2003-05 cost: 31.20 EUR of 25.00 EUR (125%), over"
    std::string unit = limit.Measure == LimitMeasure::Cost && !currency_.empty() ? " " + currency_ : "";
    text_ += period + " " + std::string(MeasureName(limit.Measure)) + ": " + FigureText(limit, limit.Value) + unit +
             " of " + FigureText(limit, limit.Limit) + unit + " (" + WideText(limit.Percent) + "%)";
    // A figure already over hides its estimate here; JSON gives both and folds the two flags into
    // one.
    if (limit.Over) {
      text_ += ", over";
    } else if (limit.Estimate) {
      // EstimatePercent is read without a test of its own, so it must be set whenever Estimate is.
      text_ +=
          ", estimate " + FigureText(limit, *limit.Estimate) + unit + " (" + WideText(*limit.EstimatePercent) + "%)";
      if (limit.EstimatedOver) text_ += ", estimated over";
    }
    text_ += '\n';
  }
  // A month without limits still gives an empty checks array in JSON, but no line in text.
  if (json_) text_ += "]}\n";
}

}  // namespace zevranto
