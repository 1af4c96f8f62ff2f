/*
 * Lowers the process's soft address-space limit to its present size plus 512 MB, and puts the old
 * limits back on destruction if that worked.
 */
#include <sys/resource.h>

#include <fstream>

#include "tests/support/address_space.h"

namespace krnhtest {

AddressSpaceLimit::AddressSpaceLimit() {
  rlimit saved;
  if (getrlimit(RLIMIT_AS, &saved) != 0) return;
  savedCurrent_ = saved.rlim_cur;
  savedMax_ = saved.rlim_max;
  std::ifstream statm("/proc/self/statm");
  unsigned long pages = 0;
  // The first field is the total program size in pages.
  statm >> pages;
  rlimit tight = saved;
  tight.rlim_cur = pages * 4096ul + (512ul << 20);
  ok_ = pages && setrlimit(RLIMIT_AS, &tight) == 0;
}

AddressSpaceLimit::~AddressSpaceLimit() {
  if (!ok_) return;
  rlimit saved;
  saved.rlim_cur = (rlim_t)savedCurrent_;
  saved.rlim_max = (rlim_t)savedMax_;
  setrlimit(RLIMIT_AS, &saved);
}

}  // namespace krnhtest
