#include "driver/configuration.h"

#include "base/run_error.h"

namespace quorlen {

namespace {

// The diagnostic says what is wrong with the file.
void Explain(RunError& error) {
  if (error.number() == kFileNotFound) {
    error.set_hint("run quorlen in the directory that holds quorlen.cfg");
  } else if (error.number() == kInputPastEndOfFile) {
    error.set_reason("it must hold four lines (title, MONO path, ANSI path, node count)");
  } else if (error.number() == kOverflow) {
    error.set_reason("the node count on line 4 lies outside -32768 to 32767");
  }
}

// The sysop's name stands on an optional fifth line, after whatever follows the node count.
std::string ReadSysopName(FileChannels& files, int channel) {
  if (!files.AtLineStart(channel) && files.AtEnd(channel) == 0) files.ReadLine(channel);
  // A file that ends here gives an empty name, not an error.
  return files.AtEnd(channel) == 0 ? files.ReadLine(channel) : std::string();
}

}  // namespace

Configuration ReadConfiguration(FileChannels& files, int channel) {
  Configuration configuration;
  try {
    files.OpenForReading(kConfigurationFile, channel, ConfigurationLabel());
    configuration.title_name = files.ReadLine(channel);
    configuration.mono_path = files.ReadLine(channel);
    configuration.ansi_path = files.ReadLine(channel);
    configuration.node_count = files.ReadInteger(channel);
    configuration.sysop_name = ReadSysopName(files, channel);
  } catch (RunError& error) {
    Explain(error);
    throw;
  }
  files.CloseFile(channel);
  return configuration;
}

}  // namespace quorlen
