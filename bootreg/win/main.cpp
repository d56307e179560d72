// Bootreg: copies and registers midas.dll, sets the capicom.dll compatibility value, logs the
// outcome and ends by itself. It takes no arguments and reads no settings.

#include "KvFormAutoRun.h"

#include <windows.h>
#include <commctrl.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);

  if (!bootreg::TfrmAutoRun::RegisterWindowClass(instance)) return 0;
  bootreg::TfrmAutoRun* frmAutoRun = bootreg::TfrmAutoRun::Create(instance);
  if (!frmAutoRun) return 0;
  HWND window = frmAutoRun->Handle();  // the form deletes itself when its window goes
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
