/*
 * Turns the configuration and the options into one ordered list of outputs, each with the label
 * its diagnostics use, and answers questions about that list. The run builds the list first, then
 * checks it against the caller log and quorlen.cfg before anything is prepared for writing. Later
 * steps walk the list in order or filter copies of it, so its order is the order of writing.
 */
#include "driver/outputs.h"

#include <algorithm>
#include <utility>

namespace quorlen {

namespace {

// A bulletin's path is a line of quorlen.cfg; another output's, the option's word.
Output Named(OutputKind kind, const std::string& path, const std::string& role,
             const std::string& option = {}) {
  // An empty option marks a path that came from quorlen.cfg, so the hint speaks of a line there;
  // otherwise it names the option to change.
  const std::string hint = option.empty()
                               ? "create the directory or correct that line"
                               : "create the directory or give " + option + " another path";
  return {kind, {path, {path, role, hint}}};
}

}  // namespace

bool ShowsDays(const std::vector<Output>& outputs) {
  return std::any_of(outputs.begin(), outputs.end(),
                     [](const Output& output) { return !IsBulletin(output.kind); });
}

std::vector<Output> WithoutBulletins(const std::vector<Output>& outputs) {
  std::vector<Output> rest;
  std::copy_if(outputs.begin(), outputs.end(), std::back_inserter(rest),
               [](const Output& output) { return !IsBulletin(output.kind); });
  return rest;
}

std::vector<Output> OutputsOf(const Configuration& configuration, const Options& options) {
  std::vector<Output> outputs = {
      Named(OutputKind::kMonoBulletin, configuration.mono_path,
            "MONO bulletin, quorlen.cfg line 2"),
      Named(OutputKind::kAnsiBulletin, configuration.ansi_path,
            "ANSI bulletin, quorlen.cfg line 3"),
  };
  for (std::size_t period = 0; period < options.periods.size(); ++period) {
    const PeriodBulletins& asked = options.periods[period];
    // With "30" typed, the role reads "MONO bulletin, --period 30" and the hint ends "give
    // --period 30 another path".
    const std::string option = "--period " + asked.asked;
    Output mono =
        Named(OutputKind::kPeriodMono, asked.mono_path, "MONO bulletin, " + option, option);
    Output ansi =
        Named(OutputKind::kPeriodAnsi, asked.ansi_path, "ANSI bulletin, " + option, option);
    // This index must match the position in options.periods: the writer uses it to look up the
    // period's inputs, even after other outputs have been filtered out.
    mono.period = ansi.period = period;
    outputs.push_back(std::move(mono));
    outputs.push_back(std::move(ansi));
  }
  if (!options.html_path.empty()) {
    outputs.push_back(
        Named(OutputKind::kHtmlPage, options.html_path, "HTML page, --html", "--html"));
  }
  if (!options.json_path.empty()) {
    outputs.push_back(
        Named(OutputKind::kJsonFile, options.json_path, "JSON file, --json", "--json"));
  }
  if (!options.history_path.empty()) {
    outputs.push_back(
        Named(OutputKind::kHistoryFile, options.history_path, "history, --history", "--history"));
  }
  return outputs;
}

bool Writes(const std::vector<Output>& outputs, OutputKind kind) {
  return std::any_of(outputs.begin(), outputs.end(),
                     [&](const Output& output) { return output.kind == kind; });
}

bool WritesWebOutputs(const std::vector<Output>& outputs) {
  return Writes(outputs, OutputKind::kHtmlPage) || Writes(outputs, OutputKind::kJsonFile);
}

FileLabel CallerLogLabel(const std::string& typed) {
  return {typed.empty() ? "no caller log named" : typed, "caller log", "check the path"};
}

void RefuseOutputsOverOtherFiles(FileChannels& files, const NamedFile& caller_log,
                                 const std::vector<Output>& outputs) {
  const NamedFile configuration{kConfigurationFile, ConfigurationLabel()};
  struct Seen {
    const NamedFile* file;
    bool in_configuration;
    FileIdentity identity;
  };
  // Holds pointers, not copies: the inputs and the outputs vector must stay in place until the
  // loop ends.
  std::vector<Seen> earlier;
  for (const NamedFile* input : {&caller_log, &configuration}) {
    earlier.push_back({input, false, files.Identify(input->path)});
  }
  for (const Output& output : outputs) {
    const FileIdentity identity = files.Identify(output.file.path);
    for (const Seen& other : earlier) {
      // Only a bulletin against an earlier bulletin is let through. The inputs are entered with
      // false, so a bulletin over the caller log is still refused, as is a period's bulletin over
      // one from quorlen.cfg.
      if (IsBulletin(output.kind) && other.in_configuration) continue;
      if (!identity.Same(other.identity)) continue;
      const FileLabel& named = other.file->label;
      // The label blames the later output, while the text names the earlier file, with its role in
      // brackets unless that is empty or would repeat the name.
      RunError error(
          kBadFileNameOrNumber, {},
          "it names the same file as " + named.shown +
              (named.role.empty() || named.role == named.shown ? "" : " (" + named.role + ")"));
      error.set_hint("give it a path of its own");
      Label(error, output.file.label);
      throw error;
    }
    earlier.push_back({&output.file, IsBulletin(output.kind), identity});
  }
}

}  // namespace quorlen
