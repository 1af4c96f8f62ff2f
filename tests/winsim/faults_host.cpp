// The fault sweep: every simulated call counts one, and the chosen one fails as Windows
// fails it, with nothing changed.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/winsim/winsim_host.h"

namespace {

using winsimtest::WinsimTest;

// These tests arm a fault by call number, make the call, and check both its failure result and
// that the machine's state did not change. FailNext arms the number after the current count, so it
// must come directly before the call meant to fail; an uncounted call in between does no harm. The
// fault hits once, which lets a test repeat the call unarmed to look at the real state. Stream
// writes and closes have a separate counter and fault switch. The sweep joins these pieces by
// failing every counted call of a small scenario in turn.
class FaultsTest : public WinsimTest {
 protected:
  // Makes the next counted call fail.
  static void FailNext() { winsim::FailCall(winsim::CallCount() + 1); }
};

TEST_F(FaultsTest, EachCallCountsOneAndIsNamed) {
  EXPECT_EQ(0, winsim::CallCount());
  HKEY h = nullptr;
  RegCreateKeyA(HKEY_CURRENT_USER, "Software", &h);
  RegCloseKey(h);  // releasing is not counted
  char buf[16];
  GetPrivateProfileStringA("S", "k", "", buf, sizeof buf, "win.ini");
  FILE* f = OpenStream("C:\\x.txt", "w");
  if (f) fclose(f);
  // Only GetWindow counts here; GetDesktopWindow, like PeekMessageA below, does not.
  GetWindow(GetDesktopWindow(), GW_CHILD);
  MSG m;
  PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);
  LoadLibraryA("nothing.dll");
  MessageBoxA(nullptr, "t", "c", MB_OK);
  EXPECT_EQ(6, winsim::CallCount());
  std::vector<std::string> names;
  for (long i = 1; i <= winsim::CallCount(); ++i) names.push_back(winsim::CallName(i));
  EXPECT_EQ((std::vector<std::string>{"RegCreateKeyA", "GetPrivateProfileStringA", "OpenStream", "GetWindow",
                                      "LoadLibraryA", "MessageBoxA"}),
            names);
  // Numbers start at 1, so 0 and 7 lie just outside the six calls made.
  EXPECT_EQ("", winsim::CallName(0));
  EXPECT_EQ("", winsim::CallName(7));
}

TEST_F(FaultsTest, RegistryCallsFailWithAnErrorAndNoHandle) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, "Software\\X", &key));
  const BYTE v[] = "v";
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "old", 0, REG_SZ, v, 2));
  // Taken with key still open, so the later check compares with this count and not with 0.
  int handles = winsim::OpenKeyHandles();

  // A handle that is not null beforehand, so that finding null afterwards proves the failed call
  // cleared it.
  HKEY h = (HKEY)0x1234;
  FailNext();
  EXPECT_NE(ERROR_SUCCESS, RegOpenKeyA(HKEY_CURRENT_USER, "Software\\X", &h));
  EXPECT_EQ(nullptr, h);
  h = (HKEY)0x1234;
  FailNext();
  EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\X", 0, KEY_ALL_ACCESS, &h));
  EXPECT_EQ(nullptr, h);
  h = (HKEY)0x1234;
  FailNext();
  EXPECT_NE(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, "Software\\New", &h));
  EXPECT_EQ(nullptr, h);
  EXPECT_EQ(handles, winsim::OpenKeyHandles());
  // The fault was spent on the create, so this open really looks for the key, and its error is the
  // genuine one for a missing key.
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyA(HKEY_CURRENT_USER, "Software\\New", &h)) << "nothing created";

  FailNext();
  EXPECT_NE(ERROR_SUCCESS, RegSetValueExA(key, "old", 0, REG_SZ, (const BYTE*)"changed", 8));
  FailNext();
  EXPECT_NE(ERROR_SUCCESS, RegSetValueExA(key, "new", 0, REG_SZ, v, 2));
  char buf[16];
  DWORD size = sizeof buf;
  FailNext();
  EXPECT_NE(ERROR_SUCCESS, RegQueryValueExA(key, "old", nullptr, nullptr, (BYTE*)buf, &size));
  // The size is both input and output, so it is set again before each query.
  size = sizeof buf;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "old", nullptr, nullptr, (BYTE*)buf, &size)) << "once only";
  EXPECT_STREQ("v", buf);
  size = sizeof buf;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExA(key, "new", nullptr, nullptr, (BYTE*)buf, &size));
  RegCloseKey(key);
}

TEST_F(FaultsTest, ProfileCallsFail) {
  ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "stored", "f.ini"));
  std::string before = HostBytes(root_ + "/c/WINDOWS/f.ini");
  char buf[32];
  FailNext();
  // 7 is the length of "default"; the stored text has 6 characters, so the count also tells the
  // two apart.
  EXPECT_EQ(7u, GetPrivateProfileStringA("S", "k", "default", buf, sizeof buf, "f.ini"));
  EXPECT_STREQ("default", buf) << "a failed read gives the default";
  FailNext();
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "changed", "f.ini"));
  EXPECT_EQ(before, HostBytes(root_ + "/c/WINDOWS/f.ini"));
  FailNext();
  // The same fault on a file that does not exist yet: the failed write must not create it.
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", "g.ini"));
  EXPECT_FALSE(HostExists(root_ + "/c/WINDOWS/g.ini"));
}

TEST_F(FaultsTest, FileCallsFail) {
  FailNext();
  EXPECT_EQ(nullptr, OpenStream("C:\\f.txt", "w"));
  EXPECT_FALSE(HostExists(root_ + "/c/f.txt"));
  FailNext();
  EXPECT_NE(0, MakeDirectory("C:\\dir"));
  EXPECT_FALSE(HostExists(root_ + "/c/dir"));
  // The file has to exist, or the removals and the attribute query below would fail without any
  // fault.
  WriteHost(root_ + "/c/keep.txt", "k");
  FailNext();
  EXPECT_NE(0, RemoveFile("C:\\keep.txt"));
  FailNext();
  EXPECT_FALSE(DeleteFileA("C:\\keep.txt"));
  EXPECT_TRUE(HostExists(root_ + "/c/keep.txt"));
  FailNext();
  EXPECT_FALSE(CreateDirectoryA("C:\\dir", nullptr));
  FailNext();
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("C:\\keep.txt"));
}

LRESULT CALLBACK Plain(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

TEST_F(FaultsTest, WindowAndLibraryCallsFail) {
  // RegisterClassA refuses a name already registered, so a repeated run of this test in one
  // process must skip it.
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc;
    memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = Plain;
    wc.lpszClassName = "WinsimFaults";
    ASSERT_NE(0, RegisterClassA(&wc));
    registered = true;
  }
  FailNext();
  EXPECT_EQ(nullptr, CreateWindowExA(0, "WinsimFaults", "t", 0, 0, 0, 9, 9, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(nullptr, GetWindow(GetDesktopWindow(), GW_CHILD)) << "no window was made";
  HWND h = CreateWindowExA(0, "WinsimFaults", "Netscape - x", 0, 0, 0, 9, 9, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, h);
  // A window exists now, so null can only come from the fault; the unarmed call above got null
  // because there was none.
  FailNext();
  EXPECT_EQ(nullptr, GetWindow(GetDesktopWindow(), GW_CHILD));
  // Filled beforehand, so the empty string shows that the failed call cleared the buffer.
  char buf[32] = "junk";
  FailNext();
  EXPECT_EQ(0, GetWindowTextA(h, buf, sizeof buf));
  EXPECT_STREQ("", buf);
  FailNext();
  EXPECT_FALSE(PostMessageA(h, WM_CLOSE, 0, 0));
  EXPECT_TRUE(winsim::PostedMessages().empty());
  FailNext();
  EXPECT_EQ(0, SetWindowLongPtrA(h, GWLP_WNDPROC, (LONG_PTR)Plain));
  // Gives UpdateWindow something to paint; otherwise a paint count of 0 would say nothing about
  // the fault.
  InvalidateRect(h, nullptr, TRUE);
  FailNext();
  EXPECT_FALSE(UpdateWindow(h));
  EXPECT_EQ(0, winsim::PaintCount(h));
  FailNext();
  EXPECT_EQ(0, MessageBoxA(nullptr, "text", "caption", MB_OK));
  EXPECT_TRUE(winsim::MessageBoxes().empty());

  // Registered so that a load can succeed. The armed one then counts as an attempt but not as a
  // load, and the unarmed one at the end works.
  winsim::RegisterModule("rnaph.dll", {});
  FailNext();
  EXPECT_EQ(nullptr, LoadLibraryA("rnaph.dll"));
  EXPECT_EQ(1, winsim::LoadAttempts("rnaph.dll"));
  EXPECT_EQ(0, winsim::LoadCount("rnaph.dll"));
  EXPECT_NE(nullptr, LoadLibraryA("rnaph.dll"));
}

TEST_F(FaultsTest, UncountedCallsDoNotMoveTheCounter) {
  HKEY h = nullptr;
  RegCreateKeyA(HKEY_CURRENT_USER, "X", &h);
  long before = winsim::CallCount();
  RegCloseKey(h);
  IsWindow(nullptr);
  GetDesktopWindow();
  MSG m;
  PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);
  GetLastError();
  SetLastError(0);
  EXPECT_EQ(before, winsim::CallCount());
}

TEST_F(FaultsTest, ResetTurnsTheFaultOff) {
  // After the reset the create below is call 1 again, so it would fail if this fault were still
  // armed.
  winsim::FailCall(1);
  winsim::Reset(winsimtest::MachineRoot());
  EXPECT_EQ(0, winsim::CallCount());
  HKEY h = nullptr;
  EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, "X", &h));
  RegCloseKey(h);
  // No call has the number 0, so this means no fault.
  winsim::FailCall(0);
  EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, "X", &h));
  RegCloseKey(h);
}

// A small piece of work in the module's manner: each step checks what it got and cleans up.
void Scenario() {
  // The counted calls in order: 1 create, 2 set, 3 open, 4 query, 5 profile write, 6 profile read,
  // 7 stream open, 8 message box. The sweep's expected totals depend on this order.
  HKEY key = nullptr;
  if (RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Sweep", &key) == ERROR_SUCCESS && key) {
    const BYTE data[] = "value";
    RegSetValueExA(key, "v", 0, REG_SZ, data, sizeof data);
    RegCloseKey(key);
  }
  // Cleared because it still holds the handle just closed.
  key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Sweep", 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS && key) {
    char buf[16];
    DWORD size = sizeof buf;
    RegQueryValueExA(key, "v", nullptr, nullptr, (BYTE*)buf, &size);
    RegCloseKey(key);
  }
  WritePrivateProfileStringA("Sweep", "k", "v", "sweep.ini");
  char buf[16];
  GetPrivateProfileStringA("Sweep", "k", "", buf, sizeof buf, "sweep.ini");
  if (FILE* f = OpenStream("C:\\sweep.txt", "a+")) {
    fputs("line\n", f);
    fclose(f);
  }
  MessageBoxA(nullptr, "done", nullptr, MB_OK);
}

TEST_F(FaultsTest, ASweepFailsEachCallInTurnAndLeavesNoHandleOpen) {
  Scenario();
  long calls = winsim::CallCount();
  ASSERT_EQ(8, calls);
  std::vector<std::string> names;
  for (long i = 1; i <= calls; ++i) names.push_back(winsim::CallName(i));
  for (long n = 1; n <= calls; ++n) {
    // Reset must come before FailCall, since it turns the fault off and sets the count to 0. It
    // also has to drop the key left by the previous round: with the create failing, a surviving
    // key would let the open succeed and the total would be 7, not 6.
    winsim::Reset(winsimtest::MachineRoot());
    winsim::FailCall(n);
    Scenario();
    EXPECT_EQ(0, winsim::OpenKeyHandles()) << "failing " << names[(size_t)n - 1];
    // A failed create skips the write and, the key missing, the read; a failed open the read.
    EXPECT_EQ(calls - (n == 1 ? 2 : n == 3 ? 1 : 0), winsim::CallCount()) << "failing " << names[(size_t)n - 1];
  }
}

// A full disk under a stream: the chosen write stores the first half of its bytes and
// fails, the chosen close closes the file and fails; either way fclose reports it, the
// descriptor is gone, and the other calls keep their numbers. Reading streams count none.
TEST_F(FaultsTest, StreamWritesAndClosesFailAsOnAFullDisk) {
  // Returns what fclose returns. The short text waits in the stream's buffer until then, so one
  // append makes two stream calls, the write and then the close.
  const auto append = [](const char* text) {
    FILE* f = OpenStream("C:\\log.txt", "a+");
    EXPECT_NE(nullptr, f);
    if (!f) return 0;
    fputs(text, f);
    return fclose(f);
  };
  // Listing the folder opens a descriptor of its own, which is counted each time and so does not
  // upset the comparison.
  const auto openFiles = [] {
    int n = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd"); it != std::filesystem::directory_iterator();
         ++it)
      ++n;
    return n;
  };
  const long calls = winsim::CallCount();
  EXPECT_EQ(0, append("abcd\n"));
  const int files = openFiles();
  EXPECT_EQ(2, winsim::StreamCallCount());
  EXPECT_EQ("StreamWrite C:\\log.txt", winsim::StreamCallName(1));
  EXPECT_EQ("StreamClose C:\\log.txt", winsim::StreamCallName(2));
  EXPECT_EQ(calls + 1, winsim::CallCount()) << "only the open is a counted call";

  // One past the count is the next append's write; two past it, as further down, is its close.
  winsim::FailStreamCall(winsim::StreamCallCount() + 1);
  EXPECT_EQ(EOF, append("efgh\n"));
  // The half is taken before line ends are translated: 5 characters give 2, "ef", where the 6
  // bytes with "\r\n" would give 3.
  EXPECT_EQ("abcd\r\nef", HostBytes(root_ + "/c/log.txt")) << "half of \"efgh\\n\" stored";
  winsim::FailStreamCall(winsim::StreamCallCount() + 2);
  EXPECT_EQ(EOF, append("ij\n"));
  // The append goes on right after the half-written "ef", and its own line is whole because only
  // the close failed.
  EXPECT_EQ("abcd\r\nefij\r\n", HostBytes(root_ + "/c/log.txt")) << "a failed close keeps what was written";
  winsim::FailStreamCall(0);
  EXPECT_EQ(files, openFiles()) << "the failed streams' files are closed";

  const long streams = winsim::StreamCallCount();
  FILE* f = OpenStream("C:\\log.txt", "r");
  ASSERT_NE(nullptr, f);
  char line[16];
  EXPECT_NE(nullptr, fgets(line, sizeof line, f));
  EXPECT_EQ(0, fclose(f));
  EXPECT_EQ(streams, winsim::StreamCallCount());
  winsim::Reset(winsimtest::MachineRoot());
  EXPECT_EQ(0, winsim::StreamCallCount());
}

}  // namespace
