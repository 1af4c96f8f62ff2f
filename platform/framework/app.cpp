/*
 * Links the application objects into a chain through m_pPreviousApp, whose head g_currentApp
 * supplies the caption for AfxMessageBox.
 */
#include "platform/framework/app.h"

namespace {

CWinApp* g_currentApp = nullptr;

int ShowFrameworkBox(const char* text, const char* caption, UINT type) {
  // An icon the caller chose stays. MB_YESNO without an icon is passed on as it is.
  if ((type & MB_ICONMASK) == 0) {
    UINT buttons = type & MB_TYPEMASK;
    if (buttons == MB_OK || buttons == MB_OKCANCEL) type |= MB_ICONEXCLAMATION;
  }
  return MessageBoxA(nullptr, text, caption, type);
}

}  // namespace

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp::CWinApp(const char* appName) : m_pszAppName(appName), m_pPreviousApp(g_currentApp) { g_currentApp = this; }

CWinApp::~CWinApp() {
  // Only the current object unlinks itself, so the chain counts on objects going in reverse order
  // of creation.
  if (g_currentApp == this) g_currentApp = m_pPreviousApp;
}

int CWinApp::DoMessageBox(const char* text, UINT type) { return ShowFrameworkBox(text, m_pszAppName, type); }

CWinApp* AfxGetApp() { return g_currentApp; }

int AfxMessageBox(const char* text, UINT type) {
  CWinApp* app = AfxGetApp();
  // Without an application object the box is what a nameless one shows.
  return app ? app->DoMessageBox(text, type) : ShowFrameworkBox(text, nullptr, type);
}
