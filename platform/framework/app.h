// The framework's application object and its message box.
#pragma once

#include "platform/framework/wnd.h"

class CWinApp : public CCmdTarget {
 public:
  // The newest application object becomes the current one (and hands the role back
  // to the one before it when it goes). A null name leaves the caption of the
  // framework's message boxes to the system.
  explicit CWinApp(const char* appName = nullptr);
  ~CWinApp() override;

  // Shows text in a box with no owner window, captioned with the application name.
  virtual int DoMessageBox(const char* text, UINT type);

  const char* m_pszAppName;

  DECLARE_MESSAGE_MAP()

 private:
  CWinApp* m_pPreviousApp;
};

// The current application object, or null.
CWinApp* AfxGetApp();

// The framework's message box, through the current application. A box of type MB_OK or
// MB_OKCANCEL given no icon gets the exclamation icon. Returns the button pressed.
int AfxMessageBox(const char* text, UINT type = MB_OK);
