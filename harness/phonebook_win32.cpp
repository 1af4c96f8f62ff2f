// The test phone book under Wine: the libraries are the DLLs beside the program, built
// from the same block for one layout each (phonebook.cmake); the test reads the block they share.
#include "harness/failure.h"
#include "harness/phonebook.h"
#include "harness/phonebook_block.h"

namespace krnhtest {

using namespace pb;

PhoneBook::PhoneBook(PbLayout layout) : layout_(layout) {
  SetDefaults(Shared());
  if (!Installed(layout))
    KRNH_HARNESS_FAILURE(std::string("the phone book beside this program is not the ") + LayoutName(layout) +
                         " layout");
}

PhoneBook::~PhoneBook() {}

void PhoneBook::RemoveExport(PbDll, const char* name) {
  KRNH_HARNESS_FAILURE(std::string("a built library's exports are fixed; ") + name + " stays");
}

bool PhoneBook::Installed(PbLayout layout) {
  HMODULE h = GetModuleHandleA("rasapi32.dll");
  if (!h) h = LoadLibraryA("rasapi32.dll");  // kept: the book's block lives while it does
  typedef int (*LayoutFn)();
  LayoutFn fn =
      h ? reinterpret_cast<LayoutFn>(reinterpret_cast<void (*)()>(GetProcAddress(h, "TestPhoneBook_Layout"))) : nullptr;
  return fn && fn() == (int)layout;
}

bool PhoneBook::WasLoaded(PbDll dll) const { return Shared()->loads[(int)dll] > 0; }

}  // namespace krnhtest
