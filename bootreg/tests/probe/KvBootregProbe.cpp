// Test helper for the Wine tests: started in the same Wine prefix just before bootreg.exe, it
// records what the wait window looks like, optionally finds the log error box, records its text
// and presses OK, then waits for the window to go. Results go to files in the current folder,
// in UTF-8, one "key=value" per line with CR and LF escaped.
//
// Usage: bootreg_probe.exe window|box|hello
//
// "hello" only proves that a program of this build runs in the prefix: it writes
// probe_hello.txt with its own pointer width and ends.

#include <windows.h>

#include <string>
#include <vector>

namespace {

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

std::string Escaped(const std::wstring& text) {
  std::string out;
  for (char c : Utf8(text)) {
    if (c == '\r')
      out += "\\r";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\\')
      out += "\\\\";
    else
      out += c;
  }
  return out;
}

class Report {
 public:
  void Add(const std::string& key, const std::string& value) { text_ += key + "=" + value + "\n"; }
  void Add(const std::string& key, long value) { Add(key, std::to_string(value)); }
  void Add(const std::string& key, const std::wstring& value) { Add(key, Escaped(value)); }
  // Written whole under a temporary name and then renamed, so a reader never sees half of it.
  void Save(const wchar_t* name) const {
    std::wstring temp = std::wstring(name) + L".part";
    HANDLE f = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(f, text_.data(), static_cast<DWORD>(text_.size()), &written, nullptr);
    CloseHandle(f);
    MoveFileExW(temp.c_str(), name, MOVEFILE_REPLACE_EXISTING);
  }

 private:
  std::string text_;
};

std::wstring WindowText(HWND hwnd) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

std::wstring ClassOf(HWND hwnd) {
  wchar_t name[256] = {};
  GetClassNameW(hwnd, name, 256);
  return name;
}

BOOL CALLBACK CollectChild(HWND child, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
  return TRUE;
}

std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> out;
  EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&out));
  return out;
}

// Waits until the window is on screen: a dialog is built hidden and only shown once its
// initialisation has laid out and hidden the controls it does not need.
HWND WaitFor(const wchar_t* className, const wchar_t* caption, DWORD timeoutMs) {
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  while (GetTickCount64() < deadline) {
    HWND hwnd = FindWindowW(className, caption);
    if (hwnd && IsWindowVisible(hwnd)) return hwnd;
    Sleep(2);
  }
  return nullptr;
}

void DescribeWindow(HWND hwnd, Report& report) {
  report.Add("found", 1);
  report.Add("class", ClassOf(hwnd));
  report.Add("caption", WindowText(hwnd));
  RECT client{}, frame{};
  GetClientRect(hwnd, &client);
  GetWindowRect(hwnd, &frame);
  report.Add("client_width", client.right - client.left);
  report.Add("client_height", client.bottom - client.top);
  report.Add("left", frame.left);
  report.Add("top", frame.top);
  report.Add("width", frame.right - frame.left);
  report.Add("height", frame.bottom - frame.top);
  report.Add("screen_width", GetSystemMetrics(SM_CXSCREEN));
  report.Add("screen_height", GetSystemMetrics(SM_CYSCREEN));
  const LONG style = GetWindowLongW(hwnd, GWL_STYLE);
  const LONG exStyle = GetWindowLongW(hwnd, GWL_EXSTYLE);
  report.Add("popup", (style & WS_POPUP) ? 1 : 0);
  report.Add("caption_bar", (style & WS_CAPTION) == WS_CAPTION ? 1 : 0);
  report.Add("border", (style & (WS_BORDER | WS_THICKFRAME | WS_DLGFRAME)) ? 1 : 0);
  report.Add("sysmenu", (style & WS_SYSMENU) ? 1 : 0);
  report.Add("topmost", (exStyle & WS_EX_TOPMOST) ? 1 : 0);
  report.Add("appwindow", (exStyle & WS_EX_APPWINDOW) ? 1 : 0);
  for (HWND child : Children(hwnd)) {
    const std::wstring text = WindowText(child);
    if (text.empty()) continue;
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&r), 2);
    report.Add("text", text);
    report.Add("text_rect", std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                                std::to_string(r.right - r.left) + "," +
                                std::to_string(r.bottom - r.top));
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
  if (std::wstring(commandLine).find(L"hello") != std::wstring::npos) {
    Report hello;
    hello.Add("bits", static_cast<long>(sizeof(void*) * 8));
    hello.Save(L"probe_hello.txt");
    return 0;
  }
  const bool answerBox = std::wstring(commandLine).find(L"box") != std::wstring::npos;
  Report ready;
  ready.Save(L"probe_ready.txt");

  Report window;
  HWND form = WaitFor(nullptr, L"智能升级", 60000);
  if (!form) {
    window.Add("found", 0);
    window.Save(L"probe_window.txt");
    return 1;
  }
  DescribeWindow(form, window);
  window.Save(L"probe_window.txt");

  if (answerBox) {
    Report box;
    HWND dialog = WaitFor(L"#32770", L"提示", 30000);
    box.Add("found", dialog ? 1 : 0);
    if (dialog) {
      box.Add("owner_is_form", GetWindow(dialog, GW_OWNER) == form ? 1 : 0);
      int buttons = 0;
      for (HWND child : Children(dialog)) {
        if (!(GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE))
          continue;  // unused buttons stay hidden
        const std::wstring cls = ClassOf(child);
        if (lstrcmpiW(cls.c_str(), L"Button") == 0) {
          ++buttons;
          box.Add("button_id", static_cast<long>(GetDlgCtrlID(child)));
        } else if (lstrcmpiW(cls.c_str(), L"Static") == 0) {
          const LONG type = GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK;
          if (type == SS_ICON)
            box.Add("icon", 1);
          else if (!WindowText(child).empty())
            box.Add("text", WindowText(child));
        }
      }
      box.Add("buttons", buttons);
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
    box.Save(L"probe_box.txt");
  }

  // The wait window must go by itself.
  const ULONGLONG deadline = GetTickCount64() + 30000;
  while (IsWindow(form) && GetTickCount64() < deadline) Sleep(10);
  Report closed;
  closed.Add("closed", IsWindow(form) ? 0 : 1);
  closed.Save(L"probe_closed.txt");
  return 0;
}
