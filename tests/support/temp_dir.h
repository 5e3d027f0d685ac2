#ifndef QUORLEN_TESTS_SUPPORT_TEMP_DIR_H_
#define QUORLEN_TESTS_SUPPORT_TEMP_DIR_H_

#include <string>
#include <vector>

namespace quorlen::testing {

// A fresh directory under the system's temporary directory, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
// The file's lines, each without its line feed; a last line without one is left out.
std::vector<std::string> ReadLines(const std::string& path);
bool FileExists(const std::string& path);
// The names in a directory, sorted, without "." and "..".
std::string ListDirectory(const std::string& path);

}  // namespace quorlen::testing

#endif  // QUORLEN_TESTS_SUPPORT_TEMP_DIR_H_
