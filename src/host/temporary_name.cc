#include "host/temporary_name.h"

#include <chrono>
#include <random>

namespace quorlen {

namespace {

constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kRandomLetters = 6;

}  // namespace

std::string TemporaryName(const std::string& prefix) {
  // Seeded by the system's entropy and the clock, so that two runs started together differ.
  static std::mt19937 random(
      std::random_device{}() ^
      static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::string name = prefix;
  for (std::size_t i = 0; i < kRandomLetters; ++i) name += kLetters[random() % kLetters.size()];
  return name;
}

bool IsTemporaryName(std::string_view name, std::string_view prefix) {
  if (name.size() < prefix.size() + kRandomLetters || !name.starts_with(prefix)) return false;
  const std::string_view rest = name.substr(prefix.size());
  return rest.substr(rest.size() - kRandomLetters).find_first_not_of(kLetters) ==
             std::string_view::npos &&
         rest.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") == std::string_view::npos;
}

}  // namespace quorlen
