// Holds the address space near what the process uses, so that a large allocation fails as
// it must in a 32-bit process. A 32-bit process cannot have 4 GB anyway, so under Wine
// there is nothing to hold; the 64-bit host process is made as short of room.
#pragma once

namespace krnhtest {

class AddressSpaceLimit {
 public:
  AddressSpaceLimit();
  ~AddressSpaceLimit();
  AddressSpaceLimit(const AddressSpaceLimit&) = delete;
  AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;
  // Whether the limit holds.
  bool ok() const { return ok_; }

 private:
  unsigned long long savedCurrent_ = 0;
  unsigned long long savedMax_ = 0;
  bool ok_ = false;
};

}  // namespace krnhtest
