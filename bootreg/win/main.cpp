// Bootreg: copies and registers midas.dll, sets the capicom.dll compatibility value, logs the
// outcome and ends by itself. It takes no arguments and reads no settings.

#include "KvFormAutoRun.h"

#include <windows.h>
#include <commctrl.h>

#include <memory>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);

  if (!bootreg::TfrmAutoRun::RegisterWindowClass(instance)) return 0;
  const std::unique_ptr<bootreg::TfrmAutoRun> frmAutoRun = bootreg::TfrmAutoRun::Create(instance);
  if (!frmAutoRun) return 0;
  ShowWindow(frmAutoRun->Handle(), SW_SHOWNORMAL);
  UpdateWindow(frmAutoRun->Handle());

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
