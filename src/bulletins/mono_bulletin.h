#ifndef QUORLEN_BULLETINS_MONO_BULLETIN_H_
#define QUORLEN_BULLETINS_MONO_BULLETIN_H_

#include <string>
#include <vector>

#include "bulletins/bulletin_inputs.h"
#include "bulletins/layout.h"

namespace quorlen {

// The plain code-page-437 bulletin: the figures in two frames of double-line box characters,
// 34 lines, or 35 with the row of node 5, each without its line end.
std::vector<std::string> MonoBulletinLines(const BulletinInputs& in);

}  // namespace quorlen

#endif  // QUORLEN_BULLETINS_MONO_BULLETIN_H_
