/*
 * Carries out the registration through the Platform interface and records its result in a per-day
 * update log. RunRegistration copies the library, then opens two registry keys in turn on one
 * Registry accessor and writes a string value into each. It keeps going after any failed step and
 * collects each failure with the system's text flattened to one line. It then writes either the
 * success text or all failures joined into a single log line, and closes the key. WriteUpdateLog
 * reads the clock once, creates the day's file if it is missing and appends a stamped line. A log
 * failure is shown in a message box and never changes what RunRegistration returns.
 */
#include "KvRegistration.h"

#include <cstdio>
#include <cwchar>
#include <exception>
#include <vector>

namespace bootreg {
namespace {

// Zero-pads to at least `width` digits with "%0*d", so (3, 2) gives "03". A longer value is not
// cut: (12345, 4) gives "12345".
std::wstring Digits(int value, int width) {
  wchar_t buffer[16];
  std::swprintf(buffer, sizeof buffer / sizeof buffer[0], L"%0*d", width, value);
  return buffer;
}

// System texts end in a line break and may span lines; the log keeps one line per call.
std::wstring OneLine(const std::wstring& text) {
  std::wstring out;
  // CR, LF and tab each become one space and only the ends are trimmed, so "a\r\nb\r\n" becomes "a
  // b".
  for (wchar_t c : text) out += (c == L'\r' || c == L'\n' || c == L'\t') ? L' ' : c;
  while (!out.empty() && out.back() == L' ') out.pop_back();
  while (!out.empty() && out.front() == L' ') out.erase(out.begin());
  // A blank system text still yields a reason after "失败：", so the log line never ends in an empty
  // cause.
  return out.empty() ? std::wstring(L"未知错误") : out;
}

void WriteUpdateLogUnguarded(Platform& platform, const std::wstring& message) {
  // The clock is read once, so the file name and the stamp come from the same moment even across
  // midnight.
  const LocalTime now = platform.Now();
  const std::wstring fileName = LogFileName(platform.ProgramFolder(), now);
  auto fail = [&](const std::wstring& reason) {
    platform.ShowMessage(std::wstring(kLogErrorText) + reason, kLogErrorCaption);
  };
  // Creation is attempted only for a missing file, and a failed creation skips the append, so each
  // call shows at most one box.
  if (!platform.FileExists(fileName)) {
    const Outcome created = platform.CreateEmptyFile(fileName);
    if (!created.ok) return fail(created.error);
  }
  const Outcome appended =
      platform.AppendText(fileName, FormatStamp(now) + L"  " + message + L"\r\n");
  if (!appended.ok) fail(appended.error);
}

}  // namespace

std::wstring FormatStamp(const LocalTime& t) {
  return Digits(t.year, 4) + L"-" + Digits(t.month, 2) + L"-" + Digits(t.day, 2) + L" " +
         Digits(t.hour, 2) + L":" + Digits(t.minute, 2) + L":" + Digits(t.second, 2);
}

// Relies on `programFolder` ending in a backslash; the result is the folder, then "Log\Update",
// then eight date digits and ".log".
std::wstring LogFileName(const std::wstring& programFolder, const LocalTime& t) {
  return programFolder + L"Log\\Update" + Digits(t.year, 4) + Digits(t.month, 2) +
         Digits(t.day, 2) + L".log";
}

void WriteUpdateLog(Platform& platform, const std::wstring& message) {
  try {
    WriteUpdateLogUnguarded(platform, message);
  } catch (const std::exception&) {
    // Only allocation can throw here; the box needs memory too, so there is nothing left to say.
  }
}

bool RunRegistration(Platform& platform) {
  std::vector<std::wstring> failures;

  const std::wstring source = platform.ProgramFolder() + kLibrarySource;
  // A failed copy is only recorded, and the registry steps below still run.
  if (const Outcome copied = platform.CopyFileOver(source, kLibraryTarget); !copied.ok)
    failures.push_back(L"复制" + source + L"到" + kLibraryTarget + L"失败：" +
                       OneLine(copied.error));

  {
    // Held in a unique_ptr inside this block, so the accessor is destroyed when the block ends,
    // even if a step throws.
    const std::unique_ptr<Registry> registry = platform.CreateRegistry();
    // The value is written only when its key opened; otherwise only the open failure is recorded.
    if (const Outcome opened = registry->OpenKey(RootKey::CurrentUser, kLayersKey); !opened.ok) {
      failures.push_back(std::wstring(L"打开注册表项HKEY_CURRENT_USER\\") + kLayersKey + L"失败：" +
                         OneLine(opened.error));
    } else if (const Outcome written = registry->WriteString(kCapicomValueName, kCapicomValueData);
               !written.ok) {
      failures.push_back(std::wstring(L"写入注册表值") + kCapicomValueName + L"失败：" +
                         OneLine(written.error));
    }

    // Under the Registry contract, opening this key closes the HKEY_CURRENT_USER key that was left
    // open.
    if (const Outcome opened = registry->OpenKey(RootKey::ClassesRoot, kMidasServerKey);
        !opened.ok) {
      failures.push_back(std::wstring(L"打开注册表项HKEY_CLASSES_ROOT\\") + kMidasServerKey +
                         L"失败：" + OneLine(opened.error));
    } else if (const Outcome written = registry->WriteString(L"", kMidasServerData); !written.ok) {
      failures.push_back(std::wstring(L"写入注册表项HKEY_CLASSES_ROOT\\") + kMidasServerKey +
                         L"的默认值失败：" + OneLine(written.error));
    }

    if (failures.empty()) {
      WriteUpdateLog(platform, kSuccessMessage);
    } else {
      std::wstring message = kFailurePrefix;
      // Failures keep step order (copy, then the user key, then the classes key) and are joined by
      // "；" with no leading separator.
      for (std::size_t i = 0; i < failures.size(); ++i) message += (i ? L"；" : L"") + failures[i];
      WriteUpdateLog(platform, message);
    }
    // Logging happens before this close, while the classes key is still open.
    registry->CloseKey();
  }  // the accessor is released here, also when a step above threw
  // Only the registration steps count; a failed log write does not change this result.
  return failures.empty();
}

}  // namespace bootreg
