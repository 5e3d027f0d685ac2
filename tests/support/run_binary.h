#ifndef QUORLEN_TESTS_SUPPORT_RUN_BINARY_H_
#define QUORLEN_TESTS_SUPPORT_RUN_BINARY_H_

#include <string>
#include <vector>

namespace quorlen::testing {

struct BinaryRun {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs the quorlen binary in `directory` with the arguments, standard input from /dev/null and
// standard output and error captured.
BinaryRun RunQuorlen(const std::string& directory, const std::vector<std::string>& arguments);

}  // namespace quorlen::testing

#endif  // QUORLEN_TESTS_SUPPORT_RUN_BINARY_H_
