// The lines of --check: a line per limit of the plan, or one JSON document, written at the
// end, so that a run that fails writes nothing. Exit status 3 when a figure or an estimate
// is beyond its limit.
#pragma once

#include <string>

#include "io/output.h"
#include "months/renderer.h"

namespace zevranto {

class CheckRenderer final : public Renderer {
 public:
  CheckRenderer(Output& out, bool json) : out_(out), json_(json) {}
  void Shape(const ReportShape& shape) override { currency_ = shape.Currency; }
  void MonthChecked(const MonthCheck& check) override;
  void End(const RunStatistics&) override { out_.Write(text_); }
  int ExitStatus() const override { return over_ ? 3 : 0; }

 private:
  Output& out_;
  bool json_;
  std::string currency_;
  std::string text_;
  bool over_ = false;
};

}  // namespace zevranto
