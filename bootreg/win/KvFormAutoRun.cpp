/*
 * Runs the wait window as a borderless, topmost popup that drives the registration from timers.
 * WindowProc binds the C++ object to its window at WM_NCCREATE and unbinds it at WM_NCDESTROY, and
 * OnMessage routes the messages in between. WM_CREATE makes the fonts, brush, labels and a
 * 12-frame spinner, then starts the refresh and animator timers. The first show starts a 500 ms
 * timer that runs RunRegistration once and destroys the window. WM_DESTROY then frees the GDI
 * objects and posts the quit that ends the main loop.
 */
#include "KvFormAutoRun.h"

#include <cmath>

namespace bootreg {
namespace {

constexpr COLORREF kPanelColor = RGB(187, 214, 249);  // 16373435
// Each frame is first filled with magenta, and ImageList_AddMasked treats that colour as
// transparent. No dot colour can reach it, because blue tops out at 236.
constexpr COLORREF kFrameMaskColor = RGB(255, 0, 255);
constexpr int kFrameSize = 32;
constexpr int kFrameCount = 12;
// The spinner square sits at (15,22) and is 32 pixels wide. It is used both to draw the spinner
// and to invalidate it, so each tick repaints only this square.
constexpr RECT kAnimatorRect{15, 22, 15 + kFrameSize, 22 + kFrameSize};
// At the nominal rate, 12 frames of 20 ms make one turn in 240 ms.
constexpr int kAnimatorMs = 20;

HFONT CreateUiFont(bool bold) {
  // A negative height asks for a character height of 12 logical units rather than a cell height.
  return CreateFontW(-12, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, L"微软雅黑");
}

// One frame of the busy spinner: a ring of dots whose brightest dot sits at `step`, the ones
// behind it fading out.
HBITMAP DrawSpinnerFrame(HDC reference, int step) {
  HDC dc = CreateCompatibleDC(reference);
  HBITMAP bitmap = CreateCompatibleBitmap(reference, kFrameSize, kFrameSize);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  HBRUSH mask = CreateSolidBrush(kFrameMaskColor);
  RECT all{0, 0, kFrameSize, kFrameSize};
  FillRect(dc, &all, mask);
  DeleteObject(mask);

  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  const double pi = 3.14159265358979323846;
  for (int i = 0; i < kFrameCount; ++i) {
    // With step 5, dot 5 gets age 0 and dot 4 gets age 1. Dot 6 gets (5-6+12)%12 = 11 and is the
    // oldest, so the bright head moves to higher i as step grows.
    const int age = (step - i + kFrameCount) % kFrameCount;  // 0 = the leading dot
    // Fade runs from 0 to 11*160/12 = 146. The colour therefore goes from RGB(24,92,200) to
    // RGB(170,201,236), close to the panel colour.
    const int fade = age * 160 / kFrameCount;
    const COLORREF color = RGB(24 + fade, 92 + fade * 3 / 4, 200 + fade / 4);
    // The -pi/2 offset puts dot 0 at the top. Because screen y grows downward, rising i goes
    // clockwise.
    const double angle = 2 * pi * i / kFrameCount - pi / 2;
    // The ring has radius 11 around (16,16): dot 0 lands at (16,5) and dot 3 at (27,16). With r at
    // most 3, every dot stays inside the 32-pixel frame.
    const int cx = 16 + static_cast<int>(std::lround(11 * std::cos(angle)));
    const int cy = 16 + static_cast<int>(std::lround(11 * std::sin(angle)));
    // The three newest dots are drawn larger. The +1 on the right and bottom gives a diameter of
    // 2r+1, because Ellipse excludes those edges.
    const int r = age < 3 ? 3 : 2;
    HBRUSH dot = CreateSolidBrush(color);
    HGDIOBJ oldBrush = SelectObject(dc, dot);
    Ellipse(dc, cx - r, cy - r, cx + r + 1, cy + r + 1);
    SelectObject(dc, oldBrush);
    DeleteObject(dot);
  }
  SelectObject(dc, oldPen);
  // The bitmap must be deselected before DeleteDC so the caller can still use it. The caller
  // deletes the bitmap once the image list has copied it.
  SelectObject(dc, oldBitmap);
  DeleteDC(dc);
  return bitmap;
}

}  // namespace

bool TfrmAutoRun::RegisterWindowClass(HINSTANCE instance) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = &TfrmAutoRun::WindowProc;
  wc.hInstance = instance;
  wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  wc.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXSMICON),
                                             GetSystemMetrics(SM_CYSMICON), 0));
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kClassName;
  return RegisterClassExW(&wc) != 0;
}

// With WS_POPUP and no frame, AdjustWindowRectEx leaves 342×76. On a 1024×768 screen that centres
// the window at (341,346). If creation fails, the unique_ptr deletes the form.
std::unique_ptr<TfrmAutoRun> TfrmAutoRun::Create(HINSTANCE instance) {
  // No border and no border icons; always on top; its own taskbar button with the caption.
  const DWORD style = WS_POPUP | WS_CLIPCHILDREN;
  const DWORD exStyle = WS_EX_TOPMOST | WS_EX_APPWINDOW;
  RECT frame{0, 0, kClientWidth, kClientHeight};
  AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  const int left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  const int top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;

  std::unique_ptr<TfrmAutoRun> form(new TfrmAutoRun);
  // The form pointer travels in CREATESTRUCT.lpCreateParams, and WindowProc takes it from there at
  // WM_NCCREATE.
  if (!CreateWindowExW(exStyle, kClassName, L"智能升级", style, left, top, width, height, nullptr,
                       nullptr, instance, form.get()))
    return nullptr;
  return form;
}

LRESULT CALLBACK TfrmAutoRun::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages that arrive before WM_NCCREATE, such as WM_GETMINMAXINFO, find no pointer yet and go
  // to DefWindowProcW.
  auto* form = reinterpret_cast<TfrmAutoRun*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (message == WM_NCCREATE) {
    form = static_cast<TfrmAutoRun*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    form->handle_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  if (!form) return DefWindowProcW(hwnd, message, wParam, lParam);
  const LRESULT result = form->OnMessage(message, wParam, lParam);
  // Clearing handle_ stops the PeekMessage loop in tmrRefreshTimer once the window is gone during
  // a nested dispatch.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    form->handle_ = nullptr;
  }
  return result;
}

LRESULT TfrmAutoRun::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      FormCreate();
      return 0;
    case WM_SHOWWINDOW:
      // This runs on every show. A repeated show only restarts the update timer, and registered_
      // still blocks a second registration.
      if (wParam) FormShow();
      break;
    case WM_TIMER:
      switch (wParam) {
        case tmrRefresh:
          tmrRefreshTimer();
          return 0;
        case tmrUpdate:
          tmrUpdateTimer();
          return 0;
        case tmrAnimator:
          imgAnimatorTimer();
          return 0;
      }
      break;
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT covers every pixel
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(handle_, &ps);
      Paint(dc);
      EndPaint(handle_, &ps);
      return 0;
    }
    // The labels paint their background with the panel colour, using a brush the form owns until
    // FormDestroy.
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, kPanelColor);
      return reinterpret_cast<LRESULT>(panelBrush_);
    }
    case WM_DESTROY:
      FormDestroy();
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(handle_, message, wParam, lParam);
}

void TfrmAutoRun::FormCreate() {
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(handle_, GWLP_HINSTANCE));
  // Message boxes from the registration are owned by this window, so they are not hidden under it.
  platform_.SetOwner(handle_);
  font_ = CreateUiFont(false);
  boldFont_ = CreateUiFont(true);
  panelBrush_ = CreateSolidBrush(kPanelColor);
  SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);

  lblTemp_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 64,
                             8, 4, 17, handle_, nullptr, instance, nullptr);
  SendMessageW(lblTemp_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  stMsgText_ = CreateWindowExW(0, L"STATIC", L"正在注册现金管理产品, 请稍候...",
                               WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 59, 30, 318, 16,
                               handle_, nullptr, instance, nullptr);
  SendMessageW(stMsgText_, WM_SETFONT, reinterpret_cast<WPARAM>(boldFont_), FALSE);

  // The frames exist before the animator timer starts, so the first tick already has images to
  // show.
  BuildAnimatorFrames();
  SetTimer(handle_, tmrRefresh, 10, nullptr);
  SetTimer(handle_, tmrAnimator, kAnimatorMs, nullptr);
}

void TfrmAutoRun::BuildAnimatorFrames() {
  imlAnimator_ = ImageList_Create(kFrameSize, kFrameSize, ILC_COLOR24 | ILC_MASK, kFrameCount, 0);
  HDC screen = GetDC(nullptr);
  for (int step = 0; step < kFrameCount; ++step) {
    HBITMAP frame = DrawSpinnerFrame(screen, step);
    ImageList_AddMasked(imlAnimator_, frame, kFrameMaskColor);
    DeleteObject(frame);
  }
  ReleaseDC(nullptr, screen);
  // The cycle takes the number of images actually in the list, not kFrameCount, because an add can
  // fail.
  animator_ = FrameCycle(ImageList_GetImageCount(imlAnimator_));
}

void TfrmAutoRun::FormShow() { SetTimer(handle_, tmrUpdate, 500, nullptr); }

// Timers are killed first so that no later tick touches freed objects. The handles are then set to
// null, so Paint skips the spinner and a second call frees nothing twice.
void TfrmAutoRun::FormDestroy() {
  KillTimer(handle_, tmrRefresh);
  KillTimer(handle_, tmrUpdate);
  KillTimer(handle_, tmrAnimator);
  if (imlAnimator_) ImageList_Destroy(imlAnimator_);
  if (font_) DeleteObject(font_);
  if (boldFont_) DeleteObject(boldFont_);
  if (panelBrush_) DeleteObject(panelBrush_);
  imlAnimator_ = nullptr;
  font_ = boldFont_ = nullptr;
  panelBrush_ = nullptr;
}

// Keeps the window responsive even while a handler runs long; the guard stops a nested
// timer message from starting a second pass.
void TfrmAutoRun::tmrRefreshTimer() {
  // The loop below can dispatch this same timer again, so a nested call returns at once.
  if (processingMessages_) return;
  processingMessages_ = true;
  MSG msg;
  while (handle_ && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // PeekMessage has already removed WM_QUIT, so it is posted again for GetMessageW in wWinMain
      // to see.
      PostQuitMessage(static_cast<int>(msg.wParam));  // leave it for the main loop
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  processingMessages_ = false;
}

void TfrmAutoRun::tmrUpdateTimer() {
  // The update timer is one-shot and is killed before the long call so it cannot fire again inside
  // it.
  KillTimer(handle_, tmrUpdate);
  if (registered_) return;
  registered_ = true;
  try {
    // The registration runs synchronously inside this timer message. The window only stays live
    // through nested pumping, such as a message box's modal loop.
    RunRegistration(platform_);
  } catch (...) {
    // The steps release what they hold; whatever went wrong, the program must still end.
  }
  DestroyWindow(handle_);  // WM_DESTROY asks the application to end
}

void TfrmAutoRun::imgAnimatorTimer() {
  animator_.Advance();
  // Passing FALSE means no erase. Paint's full fill is clipped to this square and covers the
  // previous frame.
  InvalidateRect(handle_, &kAnimatorRect, FALSE);
}

void TfrmAutoRun::Paint(HDC dc) {
  RECT client;
  GetClientRect(handle_, &client);
  FillRect(dc, &client, panelBrush_);
  // pnlData: popup frame on the left, top and right sides only.
  DrawEdge(dc, &client, BDR_RAISEDOUTER, BF_LEFT | BF_TOP | BF_RIGHT);
  // ILD_TRANSPARENT uses the mask, so the magenta corners show the panel underneath.
  if (imlAnimator_)
    ImageList_Draw(imlAnimator_, animator_.Current(), dc, kAnimatorRect.left, kAnimatorRect.top,
                   ILD_TRANSPARENT);
}

}  // namespace bootreg
