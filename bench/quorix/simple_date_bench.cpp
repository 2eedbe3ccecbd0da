/*
 * Compares three ways of handling the same million date texts: building a full date, recognizing
 * the written form, and recognizing it by regular expression. The texts are made once, by
 * whichever benchmark runs first, and shared by reference, so the differences in time come from
 * the functions called and not from the input.
 */
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "quorix/date_forms.hpp"
#include "quorix/simple_date.hpp"

using namespace quorix;

namespace {

constexpr int text_count = 1'000'000;

// A million valid dates, spread evenly over the seven written forms, with the
// separators and blanks users type.
std::vector<std::string> const& date_texts()
{
  static std::vector<std::string> const texts = [] {
    constexpr char const* names[] = {"jan", "feb", "mar", "apr", "maj", "jun", "jul", "aug", "sep", "okt", "nov", "dec"};
    constexpr char const* full[] = {"januar", "februar", "marts", "april", "maj", "juni", "juli",
                                    "august", "september", "oktober", "november", "december"};
    constexpr char const* first_separators[] = {"-", ".", "/ ", " ", " / "};
    constexpr char const* second_separators[] = {"-", ".", " ", " . "};
    // The fixed seed gives the same texts in every run.
    std::mt19937 random(20190607);
    std::vector<std::string> result;
    result.reserve(text_count);
    char text[64];
    for (int i = 0; i < text_count; ++i) {
      // Years run from 2013 to 2099, so their last two digits are 13 to 99 and cannot be a month.
      // That keeps the two eight-digit forms below apart: 20190607 has no valid month when read as
      // day, month, year.
      int const year = 2013 + static_cast<int>(random() % 87);
      int const month = 1 + static_cast<int>(random() % 12);
      // Stopping at 28 makes the day valid in every month, February included.
      int const day = 1 + static_cast<int>(random() % 28);
      // Both separators are drawn on every turn, even for forms that do not use them, so each text
      // takes the same number of draws.
      char const* sep1 = first_separators[random() % 5];
      char const* sep2 = second_separators[random() % 4];
      switch (i % 7) {
      case 0: std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day); break;
      case 1: std::snprintf(text, sizeof text, "%d%s%d%s%02d", day, sep1, month, sep2, year % 100); break;
      case 2: std::snprintf(text, sizeof text, "%02d%s%02d%s%04d", day, sep1, month, sep2, year); break;
      case 3:
        // Successive numbers of this case differ by 7 and so alternate between odd and even: 3
        // puts the year first, 10 puts it last, 17 first again.
        if (i % 2)
          std::snprintf(text, sizeof text, "%04d%02d%02d", year, month, day);
        else
          std::snprintf(text, sizeof text, "%02d%02d%04d", day, month, year);
        break;
      case 4: std::snprintf(text, sizeof text, "%02d%02d%02d", day, month, year % 100); break;
      case 5: std::snprintf(text, sizeof text, "%d %s %02d", day, names[month - 1], year % 100); break;
      case 6: std::snprintf(text, sizeof text, "%d. %s %04d", day, full[month - 1], year); break;
      }
      result.emplace_back(text);
    }
    return result;
  }();
  return texts;
}

void read_dates(benchmark::State& state)
{
  auto const& texts = date_texts();
  for (auto _ : state) {
    for (auto const& text : texts) benchmark::DoNotOptimize(Simple_date(text));
  }
  state.SetItemsProcessed(state.iterations() * text_count);
}
BENCHMARK(read_dates)->Unit(benchmark::kMillisecond);

// Finds only the form, without building a date, so set beside read_dates it shows how much of the
// time recognition can account for.
void recognize_forms(benchmark::State& state)
{
  auto const& texts = date_texts();
  for (auto _ : state) {
    for (auto const& text : texts) benchmark::DoNotOptimize(date_forms::recognize(text));
  }
  state.SetItemsProcessed(state.iterations() * text_count);
}
BENCHMARK(recognize_forms)->Unit(benchmark::kMillisecond);

void recognize_forms_by_regex(benchmark::State& state)
{
  auto const& texts = date_texts();
  for (auto _ : state) {
    for (auto const& text : texts) benchmark::DoNotOptimize(date_forms::recognize_by_regex(text));
  }
  state.SetItemsProcessed(state.iterations() * text_count);
}
BENCHMARK(recognize_forms_by_regex)->Unit(benchmark::kMillisecond);

}  // namespace
