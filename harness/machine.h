// harness/: running the module on a machine, for tests, fuzz targets, the bench and krnh
// preview. This is the machine fixture: the same test runs against winsim on the host and
// against the real Win32 under Wine. On the host each test gets a fresh simulated machine;
// under Wine the scratch prefix is cleaned of every key, INI section and folder the module
// touches before each test. No GoogleTest in it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace krnhtest {

// True on the host target (winsim), false under Wine.
bool OnHost();

struct BoxRecord {
  HWND owner;
  std::string text;
  std::string caption;
  UINT style;  // MB_* type and icon bits
};

// Win32: from now on every message box this thread opens is reported to onBox as it opens
// and answered OK, as the user would; null stops it. The simulated machine answers and
// records boxes by itself, so on the host this does nothing.
void AnswerMessageBoxes(std::function<void(const BoxRecord&)> onBox);

// From now on, whileOpen runs inside every message box this thread opens, while it is
// open (its modal loop runs), before it is answered; null stops it. A browser can call
// the module from there, as a real one may from a box's loop. Boxes are still recorded.
void WhileMessageBoxesOpen(std::function<void(const BoxRecord&)> whileOpen);

class Machine {
 public:
  Machine();  // a clean machine
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // A scratch folder for this test, existing and empty: "C:\\krnhtest".
  static const char* Scratch() { return "C:\\krnhtest"; }
  // The Windows directory, without a final backslash.
  std::string WindowsDir() const;

  // Registry, through Win32.
  static bool CreateKey(HKEY root, const std::string& path);
  static bool KeyExists(HKEY root, const std::string& path);
  static bool SetString(HKEY root, const std::string& path, const std::string& name, const std::string& value);
  // Reads a value back with RegQueryValueExA: its type and its bytes exactly.
  static bool ReadValue(HKEY root, const std::string& path, const std::string& name, DWORD* type, std::string* bytes);
  static bool DeleteTree(HKEY root, const std::string& path);

  // Files by Windows path, in binary (the bytes on disk).
  static bool WriteFile(const std::string& path, const std::string& bytes);
  static bool ReadFile(const std::string& path, std::string* bytes);
  static bool Exists(const std::string& path);
  static bool IsDirectory(const std::string& path);
  static bool MakeDirs(const std::string& path);
  // Removes a folder and everything below it.
  static void RemoveTree(const std::string& path);
  // Every file and directory below a folder, as paths relative to it with backslashes,
  // sorted; directories end in a backslash.
  static std::vector<std::string> ListTree(const std::string& path);

  // Profile files, through Win32.
  static std::string ReadIni(const std::string& file, const std::string& section, const std::string& key,
                             const std::string& fallback = "<missing>");
  static bool WriteIni(const std::string& file, const std::string& section, const std::string& key,
                       const std::string& value);

  // Message boxes shown since the machine was made: recorded by winsim on the host,
  // caught by a CBT hook and answered OK under Wine.
  std::vector<BoxRecord> MessageBoxes() const;
  // Open registry key handles (host only; -1 under Wine, which cannot count them).
  static int OpenKeyHandles();
  // A library's loads minus its frees (host only; -1 under Wine, which does not tell).
  static int LoadCount(const char* library);
};

// Another program's hold on a file for the object's life: the file cannot be removed, and
// can still be read, written and given attributes. Under Wine a handle that shares reading
// and writing but not deletion; on the simulated machine winsim's own hold.
class HeldFile {
 public:
  explicit HeldFile(const std::string& path);
  ~HeldFile();
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  // Whether the file is held (it exists and could be opened).
  bool ok() const { return ok_; }

 private:
  std::string path_;
  [[maybe_unused]] void* handle_ = nullptr;  // under Wine: the other program's handle
  bool ok_ = false;
};

// A top-level window of a registered test class, with a title; destroyed with the object.
class TopWindow {
 public:
  explicit TopWindow(const std::string& title);
  ~TopWindow();
  HWND hwnd() const { return hwnd_; }
  // Messages the window's own procedure received, in order.
  const std::vector<UINT>& received() const;
  // Runs the thread's message loop until the queue is empty; true when WM_CLOSE reached
  // this window (its procedure then destroys it, as a browser frame does).
  bool PumpUntilIdle();
  bool closed() const;

 private:
  HWND hwnd_;
};

// A child window of a top-level window, as the browser gives a plug-in instance.
class ChildWindow {
 public:
  explicit ChildWindow(HWND parent);
  ~ChildWindow();
  HWND hwnd() const { return hwnd_; }
  // Messages its own (the browser's) window procedure received, in order.
  const std::vector<UINT>& received() const;
  WNDPROC ownProc() const;
  void Destroy();  // the browser destroys its window itself

 private:
  HWND hwnd_;
};

}  // namespace krnhtest
