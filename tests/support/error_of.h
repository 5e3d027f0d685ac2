#ifndef QUORLEN_TESTS_SUPPORT_ERROR_OF_H_
#define QUORLEN_TESTS_SUPPORT_ERROR_OF_H_

#include <functional>

#include "base/run_error.h"

namespace quorlen::testing {

// The number of the run-time error that the action raises, or 0 when it raises none.
inline int ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const RunError& error) {
    return error.number();
  }
  return 0;
}

}  // namespace quorlen::testing

#endif  // QUORLEN_TESTS_SUPPORT_ERROR_OF_H_
