#include "driver/configuration.h"

#include "runtime/run_error.h"

namespace quorlen {

namespace {

// The diagnostic says what is wrong with the file, above all the Unix line ends that every new
// user on Linux will meet: a line feed alone does not end a line, so the file reads as one line.
void Explain(RunError& error, FileChannels& files, int channel) {
  std::string subject = kConfigurationFile;
  if (error.number() == kInputPastEndOfFile) {
    subject += files.SawBareLineFeed(channel)
                   ? ": its lines must end in CR LF, not in a line feed alone"
                   : ": it must hold four lines (title, MONO path, ANSI path, node count)";
  } else if (error.number() == kOverflow) {
    subject += ": the node count on line 4 lies outside -32768 to 32767";
  }
  error.set_subject(subject);
}

}  // namespace

Configuration ReadConfiguration(FileChannels& files, int channel) {
  files.OpenForReading(kConfigurationFile, channel);
  Configuration configuration;
  try {
    configuration.title_name = files.ReadLine(channel);
    configuration.mono_path = files.ReadLine(channel);
    configuration.ansi_path = files.ReadLine(channel);
    configuration.node_count = files.ReadInteger(channel);
  } catch (RunError& error) {
    Explain(error, files, channel);
    throw;
  }
  files.CloseFile(channel);
  return configuration;
}

}  // namespace quorlen
