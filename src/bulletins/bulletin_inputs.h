#ifndef QUORLEN_BULLETINS_BULLETIN_INPUTS_H_
#define QUORLEN_BULLETINS_BULLETIN_INPUTS_H_

#include <cstdint>
#include <string>

#include "analysis/derive_statistics.h"

namespace quorlen {

// What a bulletin shows, gathered from the configuration, the scan and the derived fields.
struct BulletinInputs {
  std::string title_name;
  std::int16_t node_count = 0;
  std::string start_date;
  std::string end_date;
  DerivedFields fields;
  std::string sysop_name;
};

}  // namespace quorlen

#endif  // QUORLEN_BULLETINS_BULLETIN_INPUTS_H_
