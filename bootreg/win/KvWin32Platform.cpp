/*
 * Implements the registration's Platform on Win32. Registry writes go through a Win32Registry that
 * holds at most one open key. Files are handled through CreateFileW handles that FileHandle closes
 * on scope exit. Every failure becomes Outcome::Failure with the system's message text from
 * SystemErrorText, which falls back to the numeric code when the system has no text.
 */
#include "KvWin32Platform.h"

#include <string>

namespace bootreg {
namespace {

// This must be called straight after the failing call, before anything else can change the
// thread's last error.
Outcome LastError() { return Outcome::Failure(SystemErrorText(GetLastError())); }

class Win32Registry final : public Registry {
 public:
  ~Win32Registry() override { CloseKey(); }

  Outcome OpenKey(RootKey root, const std::wstring& path) override {
    // Closing first keeps a reopen from leaking the previous key. Any root other than CurrentUser
    // maps to HKEY_CLASSES_ROOT, and RegCreateKeyExW creates the path when it is missing.
    CloseKey();
    // Only what the registration needs: reading back and setting values. Asking for full
    // access would make the open fail on keys the user may write but not administer.
    const LSTATUS status = RegCreateKeyExW(
        root == RootKey::CurrentUser ? HKEY_CURRENT_USER : HKEY_CLASSES_ROOT, path.c_str(), 0,
        nullptr, REG_OPTION_NON_VOLATILE, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key_, nullptr);
    if (status != ERROR_SUCCESS) {
      // The handle is reset so that WriteString reports ERROR_INVALID_HANDLE instead of using a
      // handle the failed call left undefined.
      key_ = nullptr;
      return Outcome::Failure(SystemErrorText(static_cast<DWORD>(status)));
    }
    return Outcome::Success();
  }

  Outcome WriteString(const std::wstring& name, const std::wstring& data) override {
    if (!key_) return Outcome::Failure(SystemErrorText(ERROR_INVALID_HANDLE));
    // The REG_SZ size counts the terminating null: "abc" takes 4 wide characters, so 8 bytes.
    const DWORD bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
    // An empty name becomes null, which writes the key's default value.
    const LSTATUS status = RegSetValueExW(key_, name.empty() ? nullptr : name.c_str(), 0, REG_SZ,
                                          reinterpret_cast<const BYTE*>(data.c_str()), bytes);
    if (status != ERROR_SUCCESS)
      return Outcome::Failure(SystemErrorText(static_cast<DWORD>(status)));
    return Outcome::Success();
  }

  void CloseKey() override {
    if (key_) RegCloseKey(key_);
    key_ = nullptr;
  }

 private:
  HKEY key_ = nullptr;
};

// FileHandle owns one handle, closes it on destruction, and never closes INVALID_HANDLE_VALUE.
// Copying is deleted so the handle cannot be closed twice.
class FileHandle {
 public:
  explicit FileHandle(HANDLE h) : h_(h) {}
  ~FileHandle() {
    if (valid()) CloseHandle(h_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

}  // namespace

std::wstring SystemErrorText(DWORD code) {
  wchar_t* buffer = nullptr;
  // The system allocates the buffer and writes its address into buffer, which is why the address
  // of buffer is cast and the buffer is freed with LocalFree.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text;
  if (length && buffer) text.assign(buffer, length);
  if (buffer) LocalFree(buffer);
  // Trailing line breaks and spaces are stripped: "Access is denied.\r\n" becomes "Access is
  // denied.".
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
    text.pop_back();
  // When the system has no text for the code, the fallback keeps the decimal code visible.
  if (text.empty()) text = L"错误代码 " + std::to_wstring(code);
  return text;
}

std::wstring Win32Platform::ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::wstring();
    // A length equal to the buffer size means the path was truncated. The buffer then doubles, for
    // example from 260 to 520, and the call is tried again.
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);  // truncated: try again with room for a long path
  }
  // The folder keeps its trailing separator: "C:\app\bootreg.exe" gives "C:\app\". A path with no
  // separator gives npos+1 = 0, which is an empty string.
  return path.substr(0, path.find_last_of(L"\\/") + 1);
}

Outcome Win32Platform::CopyFileOver(const std::wstring& source, const std::wstring& target) {
  // FALSE as the last argument overwrites an existing target.
  if (!CopyFileW(source.c_str(), target.c_str(), FALSE)) return LastError();
  return Outcome::Success();
}

std::unique_ptr<Registry> Win32Platform::CreateRegistry() {
  return std::make_unique<Win32Registry>();
}

LocalTime Win32Platform::Now() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

bool Win32Platform::FileExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  // A directory counts as no file.
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

Outcome Win32Platform::CreateEmptyFile(const std::wstring& path) {
  // CREATE_NEW: another run may have created the day's file since we looked, and its lines
  // must not be truncated away.
  FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_EXISTS) return Outcome::Success();
    return Outcome::Failure(SystemErrorText(code));
  }
  return Outcome::Success();
}

Outcome Win32Platform::AppendText(const std::wstring& path, const std::wstring& text) {
  std::string bytes;
  if (!text.empty()) {
    // The text is written in the ANSI code page, not UTF-8. Empty text still opens the file and
    // writes zero bytes.
    const int size = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    if (size <= 0) return LastError();
    bytes.resize(static_cast<std::size_t>(size));
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                        nullptr, nullptr);
  }
  // FILE_APPEND_DATA makes every write land at the current end, even with another writer.
  FileHandle file(CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  // OPEN_EXISTING fails when the file is missing, so it must be created first, for example with
  // CreateEmptyFile.
  if (!file.valid()) return LastError();
  DWORD written = 0;
  if (!WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
    return LastError();
  // A short write is reported as ERROR_WRITE_FAULT, because WriteFile succeeded and left no error
  // of its own.
  if (written != bytes.size()) return Outcome::Failure(SystemErrorText(ERROR_WRITE_FAULT));
  return Outcome::Success();
}

void Win32Platform::ShowMessage(const std::wstring& text, const std::wstring& caption) {
  // Before SetOwner is called, owner_ is null and the box has no owner.
  MessageBoxW(owner_, text.c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION);
}

}  // namespace bootreg
