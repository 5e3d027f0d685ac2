#include "scan/parted_scan.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "base/run_error.h"
#include "host/interrupt.h"
#include "host/memory_reserve.h"
#include "host/worker_thread.h"

namespace quorlen {

namespace {

// What one part showed, as it showed it: the lines before its first record are shown with the
// date of the parts before, which only the replay knows. Where nothing shows the dates, none is
// kept: a log with a new date at every record would keep a great many.
class PartProgress : public ScanProgress {
 public:
  // A record's date is at most eight bytes: it is kept in the event itself, so that a log with a
  // new date at every record keeps a small event for each.
  struct Event {
    std::uint64_t lines;
    std::array<char, 8> date;
    std::uint8_t date_size;
    bool start_date;  // the part's first record; a run's start date only in the first such part
    bool inherited;   // shown with the date the parts before left

    std::string Date() const { return std::string(date.data(), date_size); }
  };
  static_assert(sizeof(Event) <= 24);

  void ShowStartDate(const std::string& start_date) override {
    Keep(true, false, start_date, 0);
    seen_record_ = true;
  }
  void ShowReadingDate(const std::string& end_date, std::uint64_t lines) override {
    Keep(false, !seen_record_, end_date, lines);
  }

  bool keeps = true;
  // In blocks of one size, which the parts after reuse as each part taken gives its own back: a
  // vector grown by doubling in each part left the heap in pieces that grew with the log.
  std::deque<Event> events;

 private:
  void Keep(bool start_date, bool inherited, const std::string& date, std::uint64_t lines) {
    if (!keeps) return;
    Event event{lines,
                {},
                static_cast<std::uint8_t>(std::min<std::size_t>(date.size(), 8)),
                start_date,
                inherited};
    // The scan's dates are a record's: eight bytes at most, which a shorter line cuts.
    date.copy(event.date.data(), event.date_size);
    events.push_back(event);
  }

  bool seen_record_ = false;
};

struct Part {
  std::int64_t begin = 0;
  std::int64_t end = 0;
  CallStats stats;
  ScanTally tally;
  PartProgress progress;
  bool ended_data = false;  // a byte 26 ended the data here
  std::exception_ptr failure;
  // Memory ran out: told by itself, for the exception is not kept. Each exception kept alive would
  // hold a piece of the little memory the C++ library keeps for throwing when there is none, and
  // many threads out of memory at once would use it up, which ends the program.
  bool out_of_memory = false;

  // The same stretch of the log, nothing of it scanned yet.
  Part Afresh() const {
    Part fresh;
    fresh.begin = begin;
    fresh.end = end;
    fresh.progress.keeps = progress.keeps;
    return fresh;
  }

  // Once taken, what the part keeps for the replay and for the days is given back.
  void Release() {
    progress.events = {};
    days = LogDays();
  }

  // Raises what ended the part's scan, where anything did.
  void RaiseFailure() const {
    if (out_of_memory) throw std::bad_alloc();
    if (failure) std::rethrow_exception(failure);
  }
  LogDays days;
};

// Where the part that would begin at `at` begins: just after the next line feed before `until`,
// or nowhere (-1) where there is none, and the part before goes on: looking for the cuts reads
// little even of a log whose lines are longer than its parts.
std::int64_t CutAfterLineFeed(std::int64_t at, std::int64_t until, const ReadAtFunction& read_at) {
  // A line is rarely longer than the first window; the windows after it are larger.
  std::vector<char> window(4096);
  for (; at < until; window.resize(std::min<std::size_t>(window.size() * 4, 64 * 1024))) {
    const auto wanted = static_cast<std::size_t>(
        std::min<std::int64_t>(until - at, static_cast<std::int64_t>(window.size())));
    const std::size_t got = read_at(window.data(), wanted, at);
    if (got == 0) break;
    const void* line_feed = std::memchr(window.data(), '\n', got);
    if (line_feed != nullptr) {
      return at + (static_cast<const char*>(line_feed) - window.data()) + 1;
    }
    at += static_cast<std::int64_t>(got);
  }
  return -1;
}

// How far past its even share of the log a cut may lie: lines are far shorter.
constexpr std::int64_t kFarthestCut = 1 << 20;

std::vector<Part> CutIntoParts(std::int64_t size, int count, const ReadAtFunction& read_at) {
  std::vector<std::int64_t> cuts = {0};
  for (int k = 1; k < count; ++k) {
    const std::int64_t at = size / count * k;
    const std::int64_t cut = CutAfterLineFeed(at, std::min(at + kFarthestCut, size), read_at);
    if (cut > cuts.back() && cut < size) cuts.push_back(cut);
  }
  cuts.push_back(size);
  std::vector<Part> parts(cuts.size() - 1);
  for (std::size_t p = 0; p + 1 < cuts.size(); ++p) {
    parts[p].begin = cuts[p];
    parts[p].end = cuts[p + 1];
  }
  return parts;
}

// Where `days` is given, the part's days are counted as they are, cut where they are cut.
void ScanPart(Part& part, const ReadAtFunction& read_at, const CandidateKernel& kernel,
              const ScanTables& tables, const std::atomic<bool>& stop, const LogDays* days,
              ScanMemory* memory = nullptr) {
  try {
    CallerLogScan scan(part.stats, part.progress, kernel, tables, memory);
    if (days != nullptr) {
      part.days = LogDays(days->cuts());
      scan.CountDaysInto(&part.days);
    }
    std::int64_t at = part.begin;
    scan.ScanReads([&](std::span<char> space) -> std::size_t {
      // Stopped, the part is left unfinished: only a scan that is given up stops its parts.
      if (at >= part.end || stop.load(std::memory_order_relaxed)) return 0;
      CheckForInterrupt();
      const auto wanted =
          static_cast<std::size_t>(std::min<std::int64_t>(part.end - at, space.size()));
      const std::size_t got = read_at(space.data(), wanted, at);
      at += static_cast<std::int64_t>(got);
      return got;
    });
    scan.Finish(&part.tally);
    part.ended_data = scan.done();
    // A part is the bytes between its cuts: one that ends early would leave a hole in the log, not
    // a shorter log, so a log cut while it is read (rotated, say) counts nothing, unless a byte 26
    // ended its data before the cut.
    if (at < part.end && !part.ended_data) {
      RaiseLogGrewShorter();
    }
  } catch (const std::bad_alloc&) {
    part.out_of_memory = true;
  } catch (...) {
    part.failure = std::current_exception();
  }
}

// Shows what a part showed, with the dates the parts before it left.
void Replay(const Part& part, ScanProgress& progress, bool& start_shown, std::string& end_date) {
  for (const PartProgress::Event& event : part.progress.events) {
    if (event.start_date) {
      if (!start_shown) progress.ShowStartDate(event.Date());
      start_shown = true;
    } else {
      progress.ShowReadingDate(event.inherited ? end_date : event.Date(), event.lines);
    }
  }
  if (part.stats.start_found) end_date = part.stats.end_date;
}

// The parts scanned by each thread, about: the parts are taken in order, so that the first are
// replayed while the last are still scanned, and the replay, which writes the whole screen, is
// not left to the end.
constexpr int kPartsPerThread = 4;
// And parts of at most about this size, so that the dates a part keeps for its replay are few
// however large the log.
constexpr std::int64_t kMostPartBytes = 4 << 20;

// The parts still to be scanned, taken in order by the threads, and which are done. A part done
// keeps its dates until it is replayed: no thread begins a part more than `window` parts past the
// first not taken yet, so that those waiting stay few, whatever the log.
class PartQueue {
 public:
  PartQueue(std::vector<Part>& parts, std::size_t window)
      : parts_(parts), window_(window), done_(parts.size(), false) {}

  // The next part to scan, or nullptr when none is left or the scan stops.
  Part* Take() {
    const std::size_t p = next_.fetch_add(1);
    if (p >= parts_.size()) return nullptr;
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [&] { return stop_ || p < taken_ + window_; });
    return stop_ ? nullptr : &parts_[p];
  }
  // The parts before `next` are taken.
  void TakenUpTo(std::size_t next) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      taken_ = next;
    }
    room_.notify_all();
  }
  void Done(const Part& part) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      done_[static_cast<std::size_t>(&part - parts_.data())] = true;
    }
    became_done_.notify_all();
  }
  void WaitFor(std::size_t p) {
    std::unique_lock<std::mutex> lock(mutex_);
    became_done_.wait(lock, [&] { return done_[p]; });
  }
  void Stop() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    room_.notify_all();
  }
  const std::atomic<bool>& stopping() const { return stop_; }

 private:
  std::vector<Part>& parts_;
  const std::size_t window_;
  std::atomic<std::size_t> next_ = 0;
  std::atomic<bool> stop_ = false;
  std::mutex mutex_;
  std::condition_variable became_done_;
  std::condition_variable room_;
  std::size_t taken_ = 0;
  std::vector<bool> done_;
};

// What the parts have given, taken in their order as one scan would give it.
class PartsTaken {
 public:
  PartsTaken(CallStats& stats, ScanProgress& progress, LogDays* days)
      : stats_(stats), progress_(progress), days_(days) {}

  const LogDays* days() const { return days_; }

  // The first part not taken yet.
  std::size_t next() const { return next_; }

  // Shows what the part showed and adds what it counted; false once a byte 26 ended the data.
  // The part's days are added first, and whole or not at all: memory running out there leaves the
  // part to be taken again, in turn, as memory running out in a thread does. Memory running out
  // after, on the run's own thread, ends the run: the part half taken cannot be taken again.
  bool Take(const Part& part) {
    if (days_ != nullptr) days_->Append(part.days);
    try {
      Replay(part, progress_, start_shown_, end_date_);
      progress_.Refresh();
      total_.Add(part.tally);
      if (part.stats.start_found) {
        if (!stats_.start_found) stats_.start_date = part.stats.start_date;
        stats_.start_found = true;
        stats_.end_date = part.stats.end_date;
      }
    } catch (const std::bad_alloc&) {
      RaiseError(kOutOfMemory, {}, "memory ran out");
    }
    ++next_;
    return !part.ended_data;
  }

  void Finish() { total_.AddTo(stats_); }

 private:
  CallStats& stats_;
  ScanProgress& progress_;
  LogDays* days_;
  std::size_t next_ = 0;
  bool start_shown_ = false;
  std::string end_date_;
  ScanTally total_;
};

// The parts on `threads` threads at once, taken in order as they are done.
void ScanAtOnce(std::vector<Part>& parts, int threads, const ReadAtFunction& read_at,
                const CandidateKernel& kernel, const ScanTables& tables, PartsTaken& taken) {
  PartQueue queue(parts, static_cast<std::size_t>(threads) * 2);
  std::vector<WorkerThread> workers;
  // Every thread is joined before this scope is left, however it is left.
  struct StopAll {
    PartQueue& queue;
    ~StopAll() { queue.Stop(); }
  } stop_all{queue};
  for (int t = 0; t < threads; ++t) {
    try {
      workers.emplace_back([&queue, &read_at, &kernel, &tables, days = taken.days()] {
        const GiveWayWhenMemoryRunsOut give_way;
        // Each part after the first is scanned in the memory the first was.
        std::unique_ptr<ScanMemory> memory;
        while (Part* part = queue.Take()) {
          try {
            if (!memory) memory = std::make_unique<ScanMemory>();
          } catch (const std::bad_alloc&) {
            part->out_of_memory = true;
            queue.Done(*part);
            continue;
          }
          ScanPart(*part, read_at, kernel, tables, queue.stopping(), days, memory.get());
          queue.Done(*part);
        }
      });
    } catch (const std::system_error&) {
      break;  // no more threads to be had: those there are take every part
    }
  }
  while (taken.next() < parts.size()) {
    Part& part = parts[taken.next()];
    if (workers.empty()) {
      ScanPart(part, read_at, kernel, tables, queue.stopping(), taken.days());
    } else {
      queue.WaitFor(taken.next());
    }
    part.RaiseFailure();
    CheckForInterrupt();
    const bool goes_on = taken.Take(part);
    part.Release();
    queue.TakenUpTo(taken.next());
    if (!goes_on) break;
  }
}

// The parts not taken yet, one after another on this thread alone, each scanned afresh.
void ScanInTurn(std::vector<Part>& parts, const ReadAtFunction& read_at,
                const CandidateKernel& kernel, const ScanTables& tables, PartsTaken& taken) {
  const std::atomic<bool> never_stop = false;
  while (taken.next() < parts.size()) {
    Part& part = parts[taken.next()];
    part = part.Afresh();
    ScanPart(part, read_at, kernel, tables, never_stop, taken.days());
    part.RaiseFailure();
    CheckForInterrupt();
    const bool goes_on = taken.Take(part);
    part.Release();
    if (!goes_on) break;
  }
}

}  // namespace

void RaiseLogGrewShorter() {
  RaiseError(kDeviceIoError, {}, "it grew shorter while it was read",
             "run quorlen again once nothing cuts it");
}

void ScanInParts(std::int64_t size, int threads, const ReadAtFunction& read_at, CallStats& stats,
                 ScanProgress& progress, const CandidateKernel& kernel, const ScanTables& tables,
                 LogDays* days) {
  const std::int64_t count = std::max<std::int64_t>(threads * kPartsPerThread,
                                                    (size + kMostPartBytes - 1) / kMostPartBytes);
  std::vector<Part> parts = CutIntoParts(size, static_cast<int>(count), read_at);
  for (Part& part : parts) part.progress.keeps = progress.Shows();
  PartsTaken taken(stats, progress, days);
  try {
    ScanAtOnce(parts, threads, read_at, kernel, tables, taken);
  } catch (const std::bad_alloc&) {
    // Memory ran out for the threads. They have ended, and their memory is free again: the rest
    // is scanned a part at a time on this thread, in about the memory of one pass, so that a run
    // in parts never fails where one pass would not.
    RenewMemoryReserve();
    ScanInTurn(parts, read_at, kernel, tables, taken);
  }
  taken.Finish();
}

}  // namespace quorlen
