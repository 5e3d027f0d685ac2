#ifndef QUORLEN_DRIVER_CONFIGURATION_H_
#define QUORLEN_DRIVER_CONFIGURATION_H_

#include <cstdint>
#include <string>

#include "runtime/file_channels.h"

namespace quorlen {

// The sysop's settings from quorlen.cfg, exactly as read: nothing trimmed, nothing tested.
struct Configuration {
  std::string title_name;       // line 1
  std::string mono_path;        // line 2
  std::string ansi_path;        // line 3
  std::int16_t node_count = 0;  // the first item of line 4
  std::string sysop_name;       // line 5, which may be missing
};

inline constexpr const char* kConfigurationFile = "quorlen.cfg";
inline FileLabel ConfigurationLabel() { return {kConfigurationFile, kConfigurationFile, {}}; }

// Reads quorlen.cfg from the current directory on the channel, and leaves it closed. Lines after
// the fifth are never read.
Configuration ReadConfiguration(FileChannels& files, int channel);

}  // namespace quorlen

#endif  // QUORLEN_DRIVER_CONFIGURATION_H_
