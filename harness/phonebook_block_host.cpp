// The test phone book's block on the host: the libraries are functions of this program,
// so the block is simply its own.
#include "harness/phonebook_block.h"

namespace krnhtest {
namespace pb {

State* Shared() {
  static State* state = new State();
  if (state->magic != kMagic) SetDefaults(state);
  return state;
}
}  // namespace pb
}  // namespace krnhtest
