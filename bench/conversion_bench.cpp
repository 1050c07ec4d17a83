// The conversion of hard number texts: ours (the Extended type) beside the x87's long
// double (the yardstick the tests compare with), on the same texts.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/text_to_number.h"
#include "hard_texts.h"
#include "reference/x87_text_to_number.h"

namespace {

constexpr std::size_t kTexts = 1 << 16;

const std::vector<std::string>& Texts(std::size_t maxLength) {
  static const std::vector<std::string> any = zevranto::bench::HardTexts(kTexts, 1000);
  static const std::vector<std::string> short24 = zevranto::bench::HardTexts(kTexts, 24);
  return maxLength == 24 ? short24 : any;
}

template <typename Convert>
void Run(benchmark::State& state, Convert convert) {
  const std::vector<std::string>& texts = Texts(static_cast<std::size_t>(state.range(0)));
  std::size_t i = 0;
  for (auto _ : state) {
    auto value = convert(texts[i]);
    benchmark::DoNotOptimize(value);
    if (++i == texts.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

void Extended(benchmark::State& state) {
  Run(state, [](const std::string& text) { return zevranto::TextToNumber(text, "."); });
}

void X87(benchmark::State& state) {
  Run(state, [](const std::string& text) { return zevranto::reference::TextToNumber(text, "."); });
}

// 1000: texts of any length; 24: texts of up to 24 bytes.
BENCHMARK(Extended)->Arg(1000)->Arg(24);
BENCHMARK(X87)->Arg(1000)->Arg(24);

}  // namespace

BENCHMARK_MAIN();
