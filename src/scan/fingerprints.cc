/*
 * Evaluates the fingerprint derivation during compilation and shares the one resulting constant.
 */
#include "scan/fingerprints.h"

namespace quorlen {

namespace {

constexpr Fingerprints kStandardFingerprints(kPhrases);

}  // namespace

const Fingerprints& StandardFingerprints() { return kStandardFingerprints; }

}  // namespace quorlen
