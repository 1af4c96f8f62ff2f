#include "tests/support/address_space.h"

namespace krnhtest {

// The process is a 32-bit one: it has less than the room asked for as it is.
AddressSpaceLimit::AddressSpaceLimit() : ok_(true) {}

AddressSpaceLimit::~AddressSpaceLimit() {}

}  // namespace krnhtest
