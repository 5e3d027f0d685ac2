/*
 * Keeps the open files by channel number and applies the text rules to their bytes. An open passes
 * through Begin, and the channel takes its slot only after the host's open has succeeded, so a
 * failed open leaves the slot free. Text reads share NextByte, its buffer and one byte of
 * put-back, while ReadBlock and ReadAt go straight to the reader. Written bytes gather in the
 * channel's buffer and pass to a writer from FileReplacements; CloseFile finishes that file and
 * CommitFiles puts it in place.
 */
#include "runtime/file_channels.h"

#include <cmath>

#include "base/run_error.h"
#include "runtime/number_reading.h"

namespace quorlen {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
// Lies outside 0 to 255, so no byte of a file can be taken for it.
constexpr int kEndOfData = -1;
constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kEndOfDataByte = 26;

// Bytes that a DOS file name may not hold; a colon is allowed only after a drive letter.
bool IsRefusedInPath(std::string_view path) {
  for (std::size_t i = 0; i < path.size(); ++i) {
    const auto c = static_cast<unsigned char>(path[i]);
    if (c < 32) return true;
    if (std::string_view("*?\"+,;<=>[]|").find(static_cast<char>(c)) != std::string_view::npos) {
      return true;
    }
    // "C:X" passes because its colon stands at index 1 after a letter; "AB:" is refused.
    const bool after_drive_letter =
        i == 1 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    if (c == ':' && !after_drive_letter) return true;
  }
  return false;
}

}  // namespace

struct FileChannels::Channel {
  bool writing = false;
  FileLabel label;        // for the diagnostic line
  std::string host_path;  // the host file it names
  std::unique_ptr<HostReader> reader;
  FileReplacements::Writer* writer = nullptr;
  // When reading, holds the block last read, with `next` as the index of the first unread byte;
  // when writing, holds the bytes not yet handed to the writer.
  std::string buffer;
  std::size_t next = 0;
  bool data_available = true;
  int put_back = kEndOfData;
  bool at_line_start = true;  // the last item read ended with its line

  // A byte put back comes first, then the buffer, which is refilled once used up.
  int NextByte() {
    if (put_back != kEndOfData) {
      const int c = put_back;
      put_back = kEndOfData;
      return c;
    }
    if (!data_available) return kEndOfData;
    if (next == buffer.size()) {
      // The buffer is stretched to give the reader room and then cut to the count it returned, so
      // an empty buffer means the end of the file.
      buffer.resize(kBufferSize);
      buffer.resize(OnFile(label, [&] { return reader->Read(buffer.data(), buffer.size()); }));
      next = 0;
    }
    if (buffer.empty() || buffer[next] == kEndOfDataByte) {
      // The end is remembered, so text reads do not go past the end byte to whatever follows it.
      data_available = false;
      return kEndOfData;
    }
    // Without the cast, byte 255 would come out as -1 where char is signed, and would look like
    // the end of the data.
    return static_cast<unsigned char>(buffer[next++]);
  }

  // There is one place only: a second byte put back before the next NextByte would overwrite the
  // first.
  void PutBack(int c) { put_back = c; }

  // Consumes a line feed that directly follows a line-ending CR.
  void TakeLineFeedAfterCr() {
    const int c = NextByte();
    // Any other byte already belongs to the next line and must not be lost.
    if (c != kLf && c != kEndOfData) PutBack(c);
  }

  void Flush() {
    if (buffer.empty()) return;
    writer->Write(buffer.data(), buffer.size());
    buffer.clear();
  }
};

FileChannels::FileChannels(FilePrimitives& files) : files_(files), replacements_(files) {}
FileChannels::~FileChannels() = default;

FileChannels::Channel& FileChannels::Opened(int channel) {
  // The array has 256 slots so that a channel number is its own index; slot 0 stays unused.
  if (channel < 1 || channel > 255 || !channels_[channel]) RaiseError(kBadFileNameOrNumber);
  return *channels_[channel];
}

FileChannels::Channel& FileChannels::Reading(int channel) {
  Channel& open = Opened(channel);
  if (open.writing) RaiseError(kBadFileMode, open.label.shown);
  return open;
}

FileChannels::Channel& FileChannels::Writing(int channel) {
  Channel& open = Opened(channel);
  if (!open.writing) RaiseError(kBadFileMode, open.label.shown);
  return open;
}

namespace {

void CheckOpen(std::string_view path, int channel, bool channel_in_use) {
  if (channel < 1 || channel > 255) RaiseError(kBadFileNameOrNumber, std::string(path));
  if (channel_in_use) RaiseError(kFileAlreadyOpen, std::string(path));
  if (path.empty()) RaiseError(kBadFileNameOrNumber, "empty file name");
  if (IsRefusedInPath(path)) RaiseError(kBadFileName, std::string(path));
}

}  // namespace

// The channel a file is opened on, checked and found on the host, labelled for the diagnostic.
std::unique_ptr<FileChannels::Channel> FileChannels::Begin(std::string_view path, int channel,
                                                           FileLabel& label, bool writing) {
  // The label is the caller's own, so the name filled in here also serves the steps the caller
  // takes after Begin.
  if (label.shown.empty()) label.shown = std::string(path);
  return OnFile(label, [&] {
    // The range is tested before the slot is looked at, since a number such as 300 would index
    // past the array. CheckOpen then reports the bad number itself.
    CheckOpen(path, channel, channel >= 1 && channel <= 255 && channels_[channel]);
    auto open = std::make_unique<Channel>();
    open->writing = writing;
    open->label = label;
    open->host_path = files_.Resolve(std::string(path));
    return open;
  });
}

void FileChannels::OpenForReading(std::string_view path, int channel, FileLabel label) {
  auto open = Begin(path, channel, label, false);
  open->reader = OnFile(label, [&] { return files_.OpenForReading(open->host_path); });
  channels_[channel] = std::move(open);
}

void FileChannels::OpenForWriting(std::string_view path, int channel, FileLabel label) {
  auto open = Begin(path, channel, label, true);
  OnFile(label, [&] {
    // Host paths are compared, so two spellings that resolve to the same path are caught. Channels
    // open for reading count as well.
    for (const auto& other : channels_) {
      if (other && other->host_path == open->host_path) RaiseError(kFileAlreadyOpen);
    }
  });
  open->writer = &replacements_.Open(open->host_path, label);
  channels_[channel] = std::move(open);
}

void FileChannels::PrepareToWrite(const std::vector<std::string>& paths) {
  std::vector<std::string> host_paths;
  for (const std::string& path : paths) {
    // A path that cannot be resolved is left out without an error here; opening it runs into the
    // same failure and reports it.
    try {
      if (!path.empty() && !IsRefusedInPath(path)) host_paths.push_back(files_.Resolve(path));
    } catch (const RunError&) {
    }
  }
  replacements_.Prepare(host_paths);
}

void FileChannels::SetLockPatience(std::chrono::milliseconds patience) {
  replacements_.set_lock_patience(patience);
}

void FileChannels::CloseFile(int channel) {
  if (channel < 1 || channel > 255 || !channels_[channel]) return;
  Channel& open = *channels_[channel];
  if (open.writing) {
    // The waiting bytes must reach the writer before Finish. If either step throws, the channel
    // keeps its slot.
    open.Flush();
    open.writer->Finish();
  }
  channels_[channel].reset();
}

void FileChannels::CommitFiles() { replacements_.Commit(); }

void FileChannels::CloseAllFiles() {
  try {
    for (auto& slot : channels_) {
      // The channel is moved out of its slot first, so the slot is empty even when the flush
      // throws.
      std::unique_ptr<Channel> open = std::move(slot);
      if (open && open->writing) open->Flush();
    }
  } catch (...) {
    // After a failed flush the remaining channels are dropped without writing their bytes, and the
    // replacements are abandoned before the error goes on.
    for (auto& slot : channels_) slot.reset();
    replacements_.Abandon();
    throw;
  }
  replacements_.Abandon();
}

bool FileChannels::Exists(std::string_view path) { return files_.Exists(std::string(path)); }

FilePrimitives::Kind FileChannels::KindOf(std::string_view path) {
  // Channel 1, given as free, satisfies the channel checks, so only the rules for the path can
  // fail.
  CheckOpen(path, 1, false);
  return files_.Inspect(files_.Resolve(std::string(path))).kind;
}

FileIdentity FileChannels::Identify(std::string_view path) {
  if (path.empty() || IsRefusedInPath(path)) return {};
  try {
    return files_.Identify(files_.Resolve(std::string(path)));
  } catch (const RunError&) {
    return {};
  }
}

std::int16_t FileChannels::AtEnd(int channel) {
  Channel& open = Opened(channel);
  if (open.writing) RaiseError(kBadFileMode, open.label.shown);
  // The end shows only by trying to read a byte, as an end byte may stand before the end of the
  // file. The byte is put back for the next read.
  const int c = open.NextByte();
  if (c == kEndOfData) return -1;
  open.PutBack(c);
  return 0;
}

// A CR, a line feed, or a CR with the line feed after it ends one line: DOS files, Unix files
// and old Mac files all read line by line.
std::string FileChannels::ReadLine(int channel) {
  Channel& open = Opened(channel);
  if (open.writing) RaiseError(kInputPastEndOfFile, open.label.shown);
  int c = open.NextByte();
  // Only a read that begins at the end is an error. A last line "ab" without a line end is
  // returned, and the read after it raises.
  if (c == kEndOfData) RaiseError(kInputPastEndOfFile, open.label.shown);
  std::string line;
  for (; c != kEndOfData && c != kCr && c != kLf; c = open.NextByte()) {
    if (c != 0) line += static_cast<char>(c);
  }
  if (c == kCr) open.TakeLineFeedAfterCr();
  open.at_line_start = true;
  return line;
}

std::int16_t FileChannels::ReadInteger(int channel) {
  Channel& open = Opened(channel);
  if (open.writing) RaiseError(kInputPastEndOfFile, open.label.shown);
  int c = open.NextByte();
  if (c == kEndOfData) RaiseError(kInputPastEndOfFile, open.label.shown);
  while (c == ' ') c = open.NextByte();
  std::string item;
  // From "  12 ,7" and a line end, the first call returns 12 and consumes the blank and the comma;
  // the second returns 7 and consumes the line end.
  for (; c != kEndOfData && c != ' ' && c != ',' && c != kCr && c != kLf; c = open.NextByte()) {
    if (c != 0) item += static_cast<char>(c);
  }
  if (c == ' ') {
    do c = open.NextByte();
    while (c == ' ');
    // In "12 34" the blank itself separates the items, so the 3 that ended the skipping goes back
    // for the next read.
    if (c != ',' && c != kCr && c != kLf && c != kEndOfData) open.PutBack(c);
  }
  if (c == kCr) open.TakeLineFeedAfterCr();
  open.at_line_start = c == kCr || c == kLf;
  // Rounding comes before the range test, in the default mode with halves to even: 2.5 gives 2,
  // 32767.4 still fits and 32767.5 overflows. The test is made on the double because casting a
  // value out of range is undefined.
  const double value = std::nearbyint(TextToNumber(item));
  if (value < -32768 || value > 32767) RaiseError(kOverflow, open.label.shown);
  return static_cast<std::int16_t>(value);
}

void FileChannels::WriteText(int channel, std::string_view text) {
  Channel& open = Writing(channel);
  // A text larger than the buffer goes out as it stands, not copied through it.
  if (text.size() >= kBufferSize) {
    // The bytes that wait were written earlier, so they must go out before this text.
    open.Flush();
    open.writer->Write(text.data(), text.size());
    return;
  }
  open.buffer.append(text);
  // The buffer can pass 64 KiB here, but the text added is shorter than that, so it stays below
  // 128 KiB.
  if (open.buffer.size() >= kBufferSize) open.Flush();
}

void FileChannels::WriteLine(int channel, std::string_view text) {
  WriteText(channel, text);
  WriteText(channel, "\r\n");
}

std::size_t FileChannels::ReadBlock(int channel, char* buffer, std::size_t size) {
  // Takes no account of bytes that text reads have already buffered or put back, so a channel
  // should be read in one way or the other. Byte 26 and NUL come through unchanged.
  Channel& open = Reading(channel);
  return OnFile(open.label, [&] { return open.reader->Read(buffer, size); });
}

std::int64_t FileChannels::SizeForReadingAt(int channel) {
  Channel& open = Reading(channel);
  return OnFile(open.label, [&] { return open.reader->SizeForReadingAt(); });
}

std::size_t FileChannels::ReadAt(int channel, char* buffer, std::size_t size, std::int64_t offset) {
  Channel& open = Reading(channel);
  // Changes nothing in the channel, which lets threads share it; it must stay open until they are
  // done.
  return OnFile(open.label, [&] { return open.reader->ReadAt(buffer, size, offset); });
}

// A channel just opened counts as standing at a line start.
bool FileChannels::AtLineStart(int channel) { return Reading(channel).at_line_start; }

}  // namespace quorlen
