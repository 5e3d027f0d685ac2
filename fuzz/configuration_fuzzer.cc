// Arbitrary bytes as quorlen.cfg: reading it either fills the configuration or raises one of the
// errors a short or bad file raises, and never reads more than its first five lines.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/run_error.h"
#include "driver/configuration.h"
#include "support/memory_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorlen;
  testing::MemoryFiles disk;
  disk.Put(kConfigurationFile, std::string(reinterpret_cast<const char*>(data), size));
  FileChannels files(disk);
  try {
    const Configuration configuration = ReadConfiguration(files, 1);
    // The texts are lines: no line end survives in them.
    for (const std::string* text : {&configuration.title_name, &configuration.mono_path,
                                    &configuration.ansi_path, &configuration.sysop_name}) {
      if (text->find_first_of(std::string("\r\n\0", 3)) != std::string::npos) std::abort();
    }
  } catch (const RunError& error) {
    if (error.number() != kInputPastEndOfFile && error.number() != kOverflow) std::abort();
  }
  return 0;
}
