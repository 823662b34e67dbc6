/*
 * Emits one small assembly stub per slot and hands out their addresses by slot number. A single
 * list of slots and offsets produces the stubs, their declarations, the offset checks and the
 * address table, so the four stay in step; FORWARD_SLOT_LAST has to agree with the list's length.
 */
#include "mrv_forward.h"

// The forwarders of slots 1 to 22. Each receives the object in the first argument register, loads its
// dispatch table and jumps through the slot's entry at SlotEntryOffset(slot); nothing else is touched, so
// the operation sees the host's arguments and the host gets the operation's result.
// One assembly line per string reads best.
// clang-format off
#define MRV_FORWARD_SLOTS(X)                                                                                \
  X(1, 16) X(2, 24) X(3, 32) X(4, 40) X(5, 48) X(6, 56) X(7, 64) X(8, 72) X(9, 80) X(10, 88) X(11, 96)    \
      X(12, 104) X(13, 112) X(14, 120) X(15, 128) X(16, 136) X(17, 144) X(18, 152) X(19, 160) X(20, 168) \
      X(21, 176) X(22, 184)

#if defined(__CET__)
// The stubs are reached through pointers, and with indirect-branch tracking such a call must land
// on this instruction, so it stands first.
#define MRV_BRANCH_TARGET "endbr64\n"
#elif defined(__ARM_FEATURE_BTI_DEFAULT)
// The same rule on Arm: this landing pad accepts indirect calls.
#define MRV_BRANCH_TARGET "bti c\n"
#else
#define MRV_BRANCH_TARGET ""
#endif

#if defined(__x86_64__) && defined(__ELF__)
// The System V convention passes the object in rdi. Jumping instead of calling leaves the stack
// and return address alone, so the operation returns straight to the host; slot 3 becomes jmpq
// *32(%rax).
#define MRV_FORWARDER(slot, offset)                          \
  ".globl mrv_ForwardSlot" #slot "\n"                        \
  ".hidden mrv_ForwardSlot" #slot "\n"                       \
  ".type mrv_ForwardSlot" #slot ", @function\n"              \
  ".p2align 4\n"                                             \
  "mrv_ForwardSlot" #slot ":\n" MRV_BRANCH_TARGET            \
  "movq (%rdi), %rax\n"                                      \
  "jmpq *" #offset "(%rax)\n"                                \
  ".size mrv_ForwardSlot" #slot ", . - mrv_ForwardSlot" #slot "\n"
#elif defined(__x86_64__) && defined(_WIN32)
// The Windows convention passes the object in rcx, and COFF describes the symbol with .def where
// ELF uses .type and .size.
#define MRV_FORWARDER(slot, offset)                          \
  ".globl mrv_ForwardSlot" #slot "\n"                        \
  ".def mrv_ForwardSlot" #slot "; .scl 2; .type 32; .endef\n" \
  ".p2align 4\n"                                             \
  "mrv_ForwardSlot" #slot ":\n"                              \
  "movq (%rcx), %rax\n"                                      \
  "jmpq *" #offset "(%rax)\n"
#elif defined(__aarch64__) && defined(__ELF__)
// x16 is a scratch register that carries no argument, and br leaves the link register holding the
// host's return address.
#define MRV_FORWARDER(slot, offset)                          \
  ".globl mrv_ForwardSlot" #slot "\n"                        \
  ".hidden mrv_ForwardSlot" #slot "\n"                       \
  ".type mrv_ForwardSlot" #slot ", %function\n"              \
  ".p2align 4\n"                                             \
  "mrv_ForwardSlot" #slot ":\n" MRV_BRANCH_TARGET            \
  "ldr x16, [x0]\n"                                          \
  "ldr x16, [x16, #" #offset "]\n"                           \
  "br x16\n"                                                 \
  ".size mrv_ForwardSlot" #slot ", . - mrv_ForwardSlot" #slot "\n"
#else
#error "no slot forwarders for this processor and object format"
#endif
// clang-format on

__asm__(".text\n" MRV_FORWARD_SLOTS(MRV_FORWARDER));

extern "C" {
// The empty signature serves only to take the address; C linkage keeps the name equal to the
// assembly label.
#define MRV_DECLARE(slot, offset) void mrv_ForwardSlot##slot();
MRV_FORWARD_SLOTS(MRV_DECLARE)
}

namespace mrv {

namespace {

// The offsets are pasted into assembly text and so must be literals; this ties each to the
// computed value, such as 48 for slot 5.
#define MRV_CHECK_OFFSET(slot, offset) static_assert(SlotEntryOffset(slot) == offset);
MRV_FORWARD_SLOTS(MRV_CHECK_OFFSET)

#define MRV_ENTRY(slot, offset) &mrv_ForwardSlot##slot,
void (*const FORWARDERS[FORWARD_SLOT_LAST])() = {MRV_FORWARD_SLOTS(MRV_ENTRY)};

}  // namespace

Callback ForwardSlot(int32_t slot) {
  // Slots count from 1 while the table counts from 0, so slot 1 reads index 0; numbers outside the
  // range answer null.
  if (slot < 1 || slot > FORWARD_SLOT_LAST) return nullptr;
  return reinterpret_cast<Callback>(FORWARDERS[slot - 1]);
}

}  // namespace mrv
