#ifndef QUORLEN_BULLETINS_ANSI_BULLETIN_H_
#define QUORLEN_BULLETINS_ANSI_BULLETIN_H_

#include <string>
#include <vector>

#include "bulletins/bulletin_inputs.h"
#include "bulletins/layout.h"

namespace quorlen {

// The colour bulletin: the same figures on a 78 x 35 screen placed with cursor-position
// sequences and coloured with ANSI colour sequences, 36 lines, each without its line end.
std::vector<std::string> AnsiBulletinLines(const BulletinInputs& in);

}  // namespace quorlen

#endif  // QUORLEN_BULLETINS_ANSI_BULLETIN_H_
