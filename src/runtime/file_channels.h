#ifndef QUORLEN_RUNTIME_FILE_CHANNELS_H_
#define QUORLEN_RUNTIME_FILE_CHANNELS_H_

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/run_error.h"
#include "host/file_primitives.h"
#include "runtime/file_replacements.h"

namespace quorlen {

// The numbered file channels (1 to 255) through which every file is read or written, with the
// byte rules of DOS text files: a CR, a line feed or the pair ends a line, byte 26 ends the
// data, NUL is dropped.
class FileChannels {
 public:
  explicit FileChannels(FilePrimitives& files);
  ~FileChannels();

  // A run-time error of any step on the file names it by `label` (by its path when the label
  // shows none).
  void OpenForReading(std::string_view path, int channel, FileLabel label = {});
  void OpenForWriting(std::string_view path, int channel, FileLabel label = {});
  // Before the first of the files a run writes: see FileReplacements::Prepare.
  void PrepareToWrite(const std::vector<std::string>& paths);
  // How long a run waits for another's lock of a directory it writes in.
  void SetLockPatience(std::chrono::milliseconds patience);
  // A file written is complete once closed, but it replaces the file at its path only when the
  // files are committed.
  void CloseFile(int channel);
  // Every file written and closed replaces the file at its path, all together.
  void CommitFiles();
  // Closes every channel. A file still being written then was never finished: its waiting bytes
  // are written out, but neither it nor any file closed before replaces the file at its path.
  void CloseAllFiles();

  // Whether a file exists at the path exactly as written.
  bool Exists(std::string_view path);
  // What tells the file at the path from every other (FilePrimitives::Identify); empty where the
  // path cannot be examined, which its open will tell.
  FileIdentity Identify(std::string_view path);
  // What a path that a run will write names (FilePrimitives::Inspect).
  FilePrimitives::Kind KindOf(std::string_view path);

  // -1 when no byte can be read any more, else 0.
  std::int16_t AtEnd(int channel);
  std::string ReadLine(int channel);
  std::int16_t ReadInteger(int channel);
  void WriteText(int channel, std::string_view text);
  void WriteLine(int channel, std::string_view text);

  // The file's raw bytes, for readers that apply the line rules themselves; 0 at its end.
  std::size_t ReadBlock(int channel, char* buffer, std::size_t size);

  // For a file that can be read at any offset: its size, or -1 where it cannot; and its bytes at
  // an offset, from several threads at once.
  std::int64_t SizeForReadingAt(int channel);
  std::size_t ReadAt(int channel, char* buffer, std::size_t size, std::int64_t offset);

  // Whether the last ReadLine or ReadInteger consumed a line end, so that the next read begins a
  // new line.
  bool AtLineStart(int channel);

 private:
  struct Channel;
  std::unique_ptr<Channel> Begin(std::string_view path, int channel, FileLabel& label,
                                 bool writing);
  // The channel, which must be open (error 52 where it is not).
  Channel& Opened(int channel);
  Channel& Reading(int channel);
  Channel& Writing(int channel);

  FilePrimitives& files_;
  FileReplacements replacements_;
  std::array<std::unique_ptr<Channel>, 256> channels_;
};

}  // namespace quorlen

#endif  // QUORLEN_RUNTIME_FILE_CHANNELS_H_
