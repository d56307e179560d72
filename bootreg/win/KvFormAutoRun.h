#pragma once
// The wait window of Bootreg: shows an animation while the registration runs, then closes
// itself and ends the program.

#include "KvRegistration.h"
#include "KvWin32Platform.h"

#include <windows.h>
#include <commctrl.h>

#include <memory>

namespace bootreg {

class TfrmAutoRun {
 public:
  static constexpr wchar_t kClassName[] = L"TfrmAutoRun";
  static constexpr int kClientWidth = 342;
  static constexpr int kClientHeight = 76;

  static bool RegisterWindowClass(HINSTANCE instance);
  // Creates the window centred on the screen, not yet shown. The caller keeps the form alive
  // until its message loop has ended: a handler may still be running on the form when the
  // window is destroyed from within it.
  static std::unique_ptr<TfrmAutoRun> Create(HINSTANCE instance);

  HWND Handle() const { return handle_; }

 private:
  enum TimerId : UINT_PTR { tmrRefresh = 1, tmrUpdate = 2, tmrAnimator = 3 };

  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

  void FormCreate();
  void FormShow();
  void FormDestroy();
  void tmrRefreshTimer();
  void tmrUpdateTimer();
  void imgAnimatorTimer();
  void Paint(HDC dc);
  void BuildAnimatorFrames();

  HWND handle_ = nullptr;
  HWND lblTemp_ = nullptr;
  HWND stMsgText_ = nullptr;
  HFONT font_ = nullptr;
  HFONT boldFont_ = nullptr;
  HBRUSH panelBrush_ = nullptr;
  HIMAGELIST imlAnimator_ = nullptr;
  FrameCycle animator_{1};
  bool processingMessages_ = false;
  bool registered_ = false;
  Win32Platform platform_;
};

}  // namespace bootreg
