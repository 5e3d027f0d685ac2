// The history file of thirty years: 11,000 days, a log a week, as a board that rotated weekly
// would have it; read, a week's log put in its place, and written, as a nightly run does.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "analysis/history.h"
#include "bulletins/history_file.h"

namespace quorlen {
namespace {

constexpr int kDays = 11000;

DayTally BusyDay(int day) {
  DayTally tally;
  tally.calls = 40 + day % 17;
  for (std::size_t k = 0; k < tally.counters.size(); ++k) tally.counters[k] = (day + k) % 41;
  for (std::size_t h = 0; h < tally.hours.size(); ++h) tally.hours[h] = (day + h) % 5;
  return tally;
}

const std::string& ThirtyYears() {
  static const std::string bytes = [] {
    std::vector<HistoryRow> rows;
    const int first = DayNumber("1996-01-01");
    const auto key = [](int day, int end) { return KeyOfRecord(std::to_string(2 * day + end)); };
    // A day's calls, and each week's log its head and its tail.
    for (int day = 0; day < kDays; ++day) {
      RowSource week;
      week.log = key(day - day % 7, 0);
      const std::string date = DateOfDayNumber(first + day);
      rows.push_back({date, week, key(day, 0), key(day, 1), BusyDay(day), "00:10", "23:50"});
      DayTally lines = BusyDay(day);
      lines.calls = 0;
      lines.hours = {};
      if (day % 7 == 0) rows.push_back({date, week, key(day, 0), std::nullopt, lines, {}, {}});
      if (day % 7 == 6) rows.push_back({date, week, std::nullopt, key(day, 1), lines, {}, {}});
    }
    std::optional<std::size_t> duplicate;
    return HistoryFileBytes(History::FromRows(std::move(rows), duplicate));
  }();
  return bytes;
}

void HistoryRead(benchmark::State& state) {
  const std::string& bytes = ThirtyYears();
  for (auto _ : state) benchmark::DoNotOptimize(ReadHistoryFile(bytes));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(HistoryRead)->Unit(benchmark::kMillisecond);

void HistoryWrite(benchmark::State& state) {
  const History history = ReadHistoryFile(ThirtyYears());
  for (auto _ : state) benchmark::DoNotOptimize(HistoryFileBytes(history));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * ThirtyYears().size()));
}
BENCHMARK(HistoryWrite)->Unit(benchmark::kMillisecond);

// The whole of what a nightly run does with the history, beyond reading and writing its file.
void HistoryNight(benchmark::State& state) {
  const std::string week = "A logged off at 01-06-26 10:00.\r\n";
  LogDays days;
  for (const char* date : {"01-06-26", "01-07-26", "01-08-26"}) {
    days.At(days.Record(date, KeyOfRecord(date))) = BusyDay(1);
  }
  for (auto _ : state) {
    History history = ReadHistoryFile(ThirtyYears());
    history.Merge(days, week);
    benchmark::DoNotOptimize(history.Days());
    benchmark::DoNotOptimize(HistoryFileBytes(history));
  }
}
BENCHMARK(HistoryNight)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorlen
