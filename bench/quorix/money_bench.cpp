/*
 * Times the two directions of money conversion, a million amounts per iteration: text to Money,
 * and Money to text. The inputs are drawn from generators with a fixed seed before the timed loop,
 * so runs work on the same values and the drawing is not measured.
 */
#include "quorix/money.hpp"

#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

using quorix::Money;

namespace {

constexpr int count = 1'000'000;

// Whole numbers, decimals, Danish and English groups, a quarter each.
std::vector<std::string> amount_texts()
{
  std::mt19937_64 random(42);
  std::vector<std::string> texts;
  texts.reserve(count);
  for (int i = 0; i < count; ++i) {
    auto const units = static_cast<long long>(random() % 100'000'000);
    auto const cents = static_cast<int>(random() % 100);
    // Adding 100 and dropping the first digit keeps a leading zero: 7 becomes 107 and then 07.
    std::string const decimals = std::to_string(100 + cents).substr(1);
    std::string whole = std::to_string(units);
    switch (i % 4) {
    case 0: texts.push_back(whole); break;
    // Every second text of this form is negative: i = 1 gets a minus, i = 5 does not.
    case 1: texts.push_back(std::string(i % 8 == 1 ? "-" : "").append(whole).append(",").append(decimals)); break;
    case 2:
    case 3: {
      char const separator = i % 4 == 2 ? '.' : ',';
      // Works from the right, so an insertion does not shift the places still to come: 1234567
      // becomes 1234.567 and then 1.234.567. Stopping at 0 avoids a leading separator.
      for (auto at = static_cast<long>(whole.size()) - 3; at > 0; at -= 3) whole.insert(at, 1, separator);
      if (whole.size() < 3) whole = "123";
      texts.push_back(whole + (i % 4 == 2 ? ',' : '.') + decimals);
      break;
    }
    }
  }
  return texts;
}

void parse_million_amounts(benchmark::State& state)
{
  auto const texts = amount_texts();
  for (auto _ : state)
    for (auto const& text : texts) benchmark::DoNotOptimize(Money(std::string_view(text)));
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(parse_million_amounts)->Unit(benchmark::kMillisecond);

void write_million_amounts_danish(benchmark::State& state)
{
  std::mt19937_64 random(42);
  std::vector<Money> amounts;
  amounts.reserve(count);
  // Draws hundredths, giving -100,000,000.00 to 99,999,999.99. The cast to a signed type comes
  // before the subtraction, which would otherwise wrap around.
  for (int i = 0; i < count; ++i)
    amounts.push_back(Money(static_cast<double>(static_cast<long long>(random() % 20'000'000'000) - 10'000'000'000) / 100));
  for (auto _ : state)
    for (auto const& amount : amounts) benchmark::DoNotOptimize(amount.to_string(true));
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(write_million_amounts_danish)->Unit(benchmark::kMillisecond);

}  // namespace
