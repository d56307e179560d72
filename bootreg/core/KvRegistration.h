#pragma once
// The registration steps and the update log of Bootreg, written against a small platform
// interface so that the same code runs on Windows and, against a fake, in native unit tests.

#include <memory>
#include <string>

namespace bootreg {

// Result of one platform operation. On failure `error` carries the system's own text.
struct Outcome {
  bool ok = true;
  std::wstring error;

  static Outcome Success() { return {}; }
  static Outcome Failure(std::wstring text) { return {false, std::move(text)}; }
};

struct LocalTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

enum class RootKey { CurrentUser, ClassesRoot };

// One registry accessor: at most one key is open at a time; opening another closes the
// previous one, and destroying the accessor closes whatever is still open.
class Registry {
 public:
  virtual ~Registry() = default;
  // Opens the key below `root`, creating it when missing.
  virtual Outcome OpenKey(RootKey root, const std::wstring& path) = 0;
  // Writes a string value into the open key; an empty name is the key's default value.
  virtual Outcome WriteString(const std::wstring& name, const std::wstring& data) = 0;
  virtual void CloseKey() = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;
  // Folder of the running executable, ending in a backslash.
  virtual std::wstring ProgramFolder() = 0;
  // Copies a file, replacing the target when it exists.
  virtual Outcome CopyFileOver(const std::wstring& source, const std::wstring& target) = 0;
  virtual std::unique_ptr<Registry> CreateRegistry() = 0;
  virtual LocalTime Now() = 0;
  virtual bool FileExists(const std::wstring& path) = 0;
  // Creates an empty file; a file that already exists is left untouched and counts as done.
  virtual Outcome CreateEmptyFile(const std::wstring& path) = 0;
  // Appends text to an existing file, converted to the system's ANSI code page.
  virtual Outcome AppendText(const std::wstring& path, const std::wstring& text) = 0;
  // Information box with a single OK button; returns when it is dismissed.
  virtual void ShowMessage(const std::wstring& text, const std::wstring& caption) = 0;
};

// Fixed places and values of the registration.
inline constexpr wchar_t kLibrarySource[] = L"Library\\midas.dll";
inline constexpr wchar_t kLibraryTarget[] = L"C:\\Windows\\System32\\midas.dll";
inline constexpr wchar_t kLayersKey[] =
    L"Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers";
inline constexpr wchar_t kCapicomValueName[] = L"capicom.dll";
inline constexpr wchar_t kCapicomValueData[] = L"C:\\Windows\\System32\\capicom.dll";
inline constexpr wchar_t kMidasServerKey[] =
    L"CLSID\\{9E8D2FA1-591C-11D0-BF52-0020AF32BD64}\\InProcServer32";
inline constexpr wchar_t kMidasServerData[] = L"C:\\Windows\\System32\\midas.dll";
inline constexpr wchar_t kSuccessMessage[] = L"capicom.dll,midas.dll成功写入注册表";
inline constexpr wchar_t kFailurePrefix[] = L"capicom.dll,midas.dll未能全部写入注册表：";
inline constexpr wchar_t kLogErrorText[] = L"写本地更新日志错误！\r\n错误原因：";
inline constexpr wchar_t kLogErrorCaption[] = L"提示";

// "yyyy-MM-dd HH:mm:ss"
std::wstring FormatStamp(const LocalTime& t);
// Program folder + "Log\Update<yyyyMMdd>.log"
std::wstring LogFileName(const std::wstring& programFolder, const LocalTime& t);

// Appends "<stamp>  <message>\r\n" to the day's log. Never throws: every failure is shown
// in the log error box and the call returns normally.
void WriteUpdateLog(Platform& platform, const std::wstring& message);

// Copies midas.dll, writes both registry values and logs the outcome. The log line claims
// success only when all three took effect; otherwise it names each step that failed and why.
// Returns true when everything succeeded.
bool RunRegistration(Platform& platform);

// Frame sequence of the wait animation: starts at frame 1 and wraps after the last frame.
class FrameCycle {
 public:
  explicit FrameCycle(int frameCount)
      : count_(frameCount > 0 ? frameCount : 1), current_(1 % count_) {}
  int Current() const { return current_; }
  int Advance() { return current_ = (current_ + 1) % count_; }

 private:
  int count_;
  int current_;
};

}  // namespace bootreg
