#ifndef QUORLEN_HOST_INTERRUPT_H_
#define QUORLEN_HOST_INTERRUPT_H_

namespace quorlen {

// What stopped the run from outside: control-Break (control-C) from the keyboard, or the system
// asking the program to end (a termination, or the terminal hanging up).
enum class InterruptKind { kNone, kBreak, kTerminate, kHangUp };

// Thrown by CheckForInterrupt: the step in progress is abandoned and the run ends.
struct Interrupt {
  InterruptKind kind;
};

// Safe to call from a signal or console handler: notes the interrupt for the next check.
void NoteInterrupt(InterruptKind kind);
InterruptKind PendingInterrupt();
// Forgets the interrupt noted, once it has been taken, so that a wait can notice the next one.
void ClearInterrupt();

// Throws Interrupt when one has arrived since the run began.
void CheckForInterrupt();

}  // namespace quorlen

#endif  // QUORLEN_HOST_INTERRUPT_H_
