/*
 * Holds the latest interrupt in one flag, which a handler may set and the run polls from ordinary
 * code, where throwing is allowed.
 */
#include "host/interrupt.h"

#include <csignal>

namespace quorlen {

namespace {

volatile std::sig_atomic_t pending = static_cast<std::sig_atomic_t>(InterruptKind::kNone);

}  // namespace

void NoteInterrupt(InterruptKind kind) { pending = static_cast<std::sig_atomic_t>(kind); }

InterruptKind PendingInterrupt() { return static_cast<InterruptKind>(pending); }

void ClearInterrupt() { pending = static_cast<std::sig_atomic_t>(InterruptKind::kNone); }

void CheckForInterrupt() {
  // The flag stays set after the throw, so later checks throw again until ClearInterrupt.
  if (const InterruptKind kind = PendingInterrupt(); kind != InterruptKind::kNone) {
    throw Interrupt{kind};
  }
}

}  // namespace quorlen
