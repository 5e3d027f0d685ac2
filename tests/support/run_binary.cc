#include "support/run_binary.h"

#include <sstream>

namespace quorlen::testing {

std::vector<std::string> EmulatorCommand() {
  std::vector<std::string> words;
#if defined(_WIN32)
  // The tests run under the same emulator as the binary: it starts the binary itself.
  return words;
#endif
  std::istringstream emulator(QUORLEN_EMULATOR);
  for (std::string word; emulator >> word;) words.push_back(word);
  return words;
}

BinaryRun RunQuorlen(const std::string& directory, const std::vector<std::string>& arguments,
                     const RunSetting& setting) {
  return StartedRun(directory, arguments, setting).Wait();
}

}  // namespace quorlen::testing
