#pragma once
// The registration's platform on Windows: files, registry, clock and message box through the
// wide-character Win32 API.

#include "KvRegistration.h"

#include <windows.h>

namespace bootreg {

// The system's text for an error code, without the trailing line break.
std::wstring SystemErrorText(DWORD code);

class Win32Platform final : public Platform {
 public:
  // Message boxes are owned by this window, so they stay above the topmost wait window.
  void SetOwner(HWND owner) { owner_ = owner; }

  std::wstring ProgramFolder() override;
  Outcome CopyFileOver(const std::wstring& source, const std::wstring& target) override;
  std::unique_ptr<Registry> CreateRegistry() override;
  LocalTime Now() override;
  bool FileExists(const std::wstring& path) override;
  Outcome CreateEmptyFile(const std::wstring& path) override;
  Outcome AppendText(const std::wstring& path, const std::wstring& text) override;
  void ShowMessage(const std::wstring& text, const std::wstring& caption) override;

 private:
  HWND owner_ = nullptr;
};

}  // namespace bootreg
