// A whole sign-up on the simulated machine, which alone counts the key handles left open.
#include <gtest/gtest.h>

#include <string>

#include "harness/machine.h"
#include "harness/phonebook.h"
#include "harness/sample_machine.h"
#include "harness/test_browser.h"

namespace {

using krnhtest::Machine;

TEST(SignUpOnHost, NoKeyHandleLeftOpenAfterAFullRun) {
  Machine machine;
  ASSERT_TRUE(krnh::PrepareMachine(krnh::SampleMachineUnder(Machine::Scratch())));
  krnhtest::PhoneBook phoneBook;
  const std::string delivered = std::string(Machine::Scratch()) + "\\KRNH0001.acf";
  // A Configuration file with a POP3 line makes the run write the account, mail settings, autodial
  // and bookmarks, so the registry code behind each has run before the handles are counted.
  ASSERT_TRUE(Machine::WriteFile(delivered,
                                 "MODE=Configuration\r\nLOGIN=jsample\r\nPASSWORD=Tr1al-only\r\nPRIMARY=192.0.2.53\r\n"
                                 "SECONDARY=192.0.2.54\r\nHOME=http://www.kestrune.net/welcome/\r\n"
                                 "DOMAIN=kestrune.net\r\nSMTP=mail.kestrune.net\r\nPOP3=pop.kestrune.net\r\n"
                                 "NNTP=news.kestrune.net\r\nFOLDER=Kestrune\r\n"
                                 "BOOK=http://www.kestrune.net/, Kestrune Home\r\nBOOKEND=\r\n"));
  krnhtest::TestBrowser browser;
  // Set before Start, so that the browser starts on these entry points.
  browser.UseEntryPoints(krnhtest::LinkedEntryPoints());
  ASSERT_EQ(NPERR_NO_ERROR, browser.Start());
  browser.OpenFrame("Kestrune Sign-up");
  ASSERT_TRUE(browser.RunInstance(delivered));
  // Without this and the next check, a run that was refused or stopped early could pass with a
  // count of zero.
  EXPECT_TRUE(browser.PumpMessages()) << "the run did not get as far as closing the window";
  EXPECT_FALSE(Machine::Exists(delivered));
  // Counted while the browser is still in scope, so its destructor cannot hide a handle the run
  // left open.
  EXPECT_EQ(0, Machine::OpenKeyHandles());
}

}  // namespace
