// Registration steps and update log against an in-memory platform.

#include "KvRegistration.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace bootreg {
namespace {

const std::wstring kFolder = L"C:\\Apps\\Bootreg\\";
const std::wstring kSource = kFolder + L"Library\\midas.dll";
const std::wstring kHkcu = L"HKEY_CURRENT_USER\\";
const std::wstring kHkcr = L"HKEY_CLASSES_ROOT\\";

// Keeps the text up to and including the last backslash; with no backslash, rfind's npos + 1 wraps
// to 0 and the result is empty.
std::wstring FolderOf(const std::wstring& path) { return path.substr(0, path.rfind(L'\\') + 1); }

// Failures the fake can be told to produce, with the system's texts (ending in a line break,
// as the system returns them).
enum Fault : unsigned {
  // The faults are bit flags, so cases combine them: kCopy | kOpenClasses is 9.
  kNone = 0,
  kCopy = 1,
  kOpenUser = 2,
  kWriteUser = 4,
  kOpenClasses = 8,
  kWriteClasses = 16,
};

struct FakePlatform;

// Records every open, write and close in platform.events, and the destructor closes any open key
// before recording the release.
struct FakeRegistry : Registry {
  explicit FakeRegistry(FakePlatform& p) : platform(p) {}
  ~FakeRegistry() override;
  Outcome OpenKey(RootKey root, const std::wstring& path) override;
  Outcome WriteString(const std::wstring& name, const std::wstring& data) override;
  void CloseKey() override;

  FakePlatform& platform;
  std::wstring openKey;  // empty when none is open
};

struct FakePlatform : Platform {
  std::wstring ProgramFolder() override { return kFolder; }

  Outcome CopyFileOver(const std::wstring& source, const std::wstring& target) override {
    events.push_back(L"copy " + source + L" -> " + target);
    // A failed copy leaves `copies` unchanged, which is how the failure cases check that the copy
    // did not happen.
    if (faults & kCopy) return Outcome::Failure(L"The system cannot find the file specified.\r\n");
    copies[target] = source;
    return Outcome::Success();
  }

  std::unique_ptr<Registry> CreateRegistry() override {
    events.push_back(L"create accessor");
    // Each accessor refers back to this platform, so it must not outlive it.
    return std::make_unique<FakeRegistry>(*this);
  }

  LocalTime Now() override { return now; }

  bool FileExists(const std::wstring& path) override { return files.count(path) != 0; }

  Outcome CreateEmptyFile(const std::wstring& path) override {
    // Fails when the file's folder is not in `folders`; emplace leaves an existing file as it is.
    if (!folders.count(FolderOf(path))) return Outcome::Failure(L"系统找不到指定的路径。\r\n");
    files.emplace(path, L"");
    return Outcome::Success();
  }

  Outcome AppendText(const std::wstring& path, const std::wstring& text) override {
    // "log" is recorded before either check, so a failed append still appears in the event order.
    events.push_back(L"log");
    if (readOnly.count(path)) return Outcome::Failure(L"拒绝访问。\r\n");
    auto it = files.find(path);
    if (it == files.end()) return Outcome::Failure(L"系统找不到指定的文件。\r\n");
    it->second += text;
    return Outcome::Success();
  }

  void ShowMessage(const std::wstring& text, const std::wstring& caption) override {
    boxes.push_back({text, caption});
  }

  unsigned faults = kNone;
  // Makes WriteString throw before any fault check or store, so nothing reaches registryValues.
  bool throwOnWrite = false;
  // The log for this moment is kLog.
  LocalTime now{2024, 3, 5, 8, 9, 7};
  // Only the Log folder exists at first; clearing this set makes file creation fail.
  std::set<std::wstring> folders{kFolder + L"Log\\"};
  std::set<std::wstring> readOnly;
  std::map<std::wstring, std::wstring> files;
  std::map<std::wstring, std::wstring> copies;          // target -> source
  std::map<std::wstring, std::wstring> registryValues;  // key\name -> data
  std::vector<std::pair<std::wstring, std::wstring>> boxes;
  std::vector<std::wstring> events;
};

FakeRegistry::~FakeRegistry() {
  CloseKey();
  platform.events.push_back(L"release accessor");
}

Outcome FakeRegistry::OpenKey(RootKey root, const std::wstring& path) {
  // The previous key is closed even if this open then fails, so a failed open leaves no key open.
  CloseKey();
  const bool user = root == RootKey::CurrentUser;
  const std::wstring key = (user ? kHkcu : kHkcr) + path;
  platform.events.push_back(L"open " + key);
  if (platform.faults & (user ? kOpenUser : kOpenClasses))
    return Outcome::Failure(L"拒绝访问。\r\n");
  openKey = key;
  return Outcome::Success();
}

Outcome FakeRegistry::WriteString(const std::wstring& name, const std::wstring& data) {
  platform.events.push_back(L"write " + openKey + L"\\" + name);
  if (platform.throwOnWrite) throw std::runtime_error("registry write");
  // The hive is taken from the open key's prefix, which decides whether kWriteUser or
  // kWriteClasses applies.
  const bool user = openKey.rfind(kHkcu, 0) == 0;
  if (platform.faults & (user ? kWriteUser : kWriteClasses))
    return Outcome::Failure(L"Access denied.\r\n");
  platform.registryValues[openKey + L"\\" + name] = data;
  return Outcome::Success();
}

void FakeRegistry::CloseKey() {
  // Does nothing when no key is open, so the destructor after an explicit close records no second
  // close.
  if (openKey.empty()) return;
  platform.events.push_back(L"close " + openKey);
  openKey.clear();
}

const std::wstring kLog = kFolder + L"Log\\Update20240305.log";
const std::wstring kLayersPath =
    kHkcu + L"Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers";
const std::wstring kServerPath =
    kHkcr + L"CLSID\\{9E8D2FA1-591C-11D0-BF52-0020AF32BD64}\\InProcServer32";
const std::wstring kCapicomEntry = kLayersPath + L"\\capicom.dll";
// The default value is stored under an empty name, so its entry ends in a bare backslash.
const std::wstring kServerEntry = kServerPath + L"\\";

TEST(Registration, CopiesRegistersAndLogsSuccessInOrder) {
  FakePlatform p;
  EXPECT_TRUE(RunRegistration(p));

  EXPECT_EQ(p.copies,
            (std::map<std::wstring, std::wstring>{{L"C:\\Windows\\System32\\midas.dll", kSource}}));
  EXPECT_EQ(p.registryValues, (std::map<std::wstring, std::wstring>{
                                  {kCapicomEntry, L"C:\\Windows\\System32\\capicom.dll"},
                                  {kServerEntry, L"C:\\Windows\\System32\\midas.dll"},
                              }));
  EXPECT_EQ(p.files, (std::map<std::wstring, std::wstring>{
                         {kLog, L"2024-03-05 08:09:07  capicom.dll,midas.dll成功写入注册表\r\n"}}));
  EXPECT_TRUE(p.boxes.empty());
  // The first key is closed by opening the second, and "log" comes before the last close.
  EXPECT_EQ(p.events, (std::vector<std::wstring>{
                          L"copy " + kSource + L" -> C:\\Windows\\System32\\midas.dll",
                          L"create accessor",
                          L"open " + kLayersPath,
                          L"write " + kCapicomEntry,
                          L"close " + kLayersPath,
                          L"open " + kServerPath,
                          L"write " + kServerEntry,
                          L"log",
                          L"close " + kServerPath,
                          L"release accessor",
                      }));
}

// A failed step never stops the later ones, and the log names every failure with the
// system's reason instead of claiming success.
TEST(Registration, LogNamesEveryFailedStepAndKeepsTheOthers) {
  const std::wstring prefix = L"2024-03-05 08:09:07  capicom.dll,midas.dll未能全部写入注册表：";
  const std::wstring copyFailed =
      L"复制" + kSource +
      L"到C:\\Windows\\System32\\midas.dll失败：The system cannot find the file specified.";
  const std::wstring userOpenFailed = L"打开注册表项" + kLayersPath + L"失败：拒绝访问。";
  const std::wstring userWriteFailed = L"写入注册表值capicom.dll失败：Access denied.";
  const std::wstring classesOpenFailed = L"打开注册表项" + kServerPath + L"失败：拒绝访问。";
  const std::wstring classesWriteFailed =
      L"写入注册表项" + kServerPath + L"的默认值失败：Access denied.";

  // Each case gives the faults to inject, the expected log text after the prefix, and the registry
  // entries that must still be written.
  const struct {
    unsigned faults;
    std::wstring line;
    std::set<std::wstring> valuesWritten;
  } cases[] = {
      {kCopy, copyFailed, {kCapicomEntry, kServerEntry}},
      {kOpenUser, userOpenFailed, {kServerEntry}},
      {kWriteUser, userWriteFailed, {kServerEntry}},
      {kOpenClasses, classesOpenFailed, {kCapicomEntry}},
      {kWriteClasses, classesWriteFailed, {kCapicomEntry}},
      {kCopy | kOpenClasses, copyFailed + L"；" + classesOpenFailed, {kCapicomEntry}},
      {kCopy | kWriteUser | kWriteClasses,
       copyFailed + L"；" + userWriteFailed + L"；" + classesWriteFailed,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.faults);
    FakePlatform p;
    p.faults = c.faults;
    EXPECT_FALSE(RunRegistration(p));
    EXPECT_EQ(p.files[kLog], prefix + c.line + L"\r\n");
    std::set<std::wstring> written;
    for (const auto& [entry, data] : p.registryValues) written.insert(entry);
    EXPECT_EQ(written, c.valuesWritten);
    // The library copy is missing only when kCopy is set.
    EXPECT_EQ(p.copies.size(), (c.faults & kCopy) ? 0u : 1u);
    // The accessor is released in every case.
    EXPECT_EQ(p.events.back(), L"release accessor");
  }
}

TEST(Registration, AccessorIsReleasedWhenAStepThrows) {
  FakePlatform p;
  p.throwOnWrite = true;
  // RunRegistration does not catch the exception, so it reaches the caller.
  EXPECT_THROW(RunRegistration(p), std::runtime_error);
  ASSERT_GE(p.events.size(), 2u);
  // The HKEY_CURRENT_USER key was open when WriteString threw, so the destructor closes it just
  // before the release.
  EXPECT_EQ(p.events[p.events.size() - 2], L"close " + kLayersPath);
  EXPECT_EQ(p.events.back(), L"release accessor");
  // The throw comes before logging, so no log file is created.
  EXPECT_TRUE(p.files.empty());
}

TEST(UpdateLog, AppendsPerCallAndStartsANewFileEachDay) {
  FakePlatform p;
  // Lines already in the file are kept, and the new ones are appended.
  p.files[kLog] = L"earlier line\r\n";
  WriteUpdateLog(p, L"一");
  p.now.second = 59;
  WriteUpdateLog(p, L"二");
  // A new day gives a new file name, which is missing and therefore created.
  p.now = {2024, 12, 31, 23, 59, 58};
  WriteUpdateLog(p, L"三");

  EXPECT_EQ(p.files,
            (std::map<std::wstring, std::wstring>{
                {kLog, L"earlier line\r\n2024-03-05 08:09:07  一\r\n2024-03-05 08:09:59  二\r\n"},
                {kFolder + L"Log\\Update20241231.log", L"2024-12-31 23:59:58  三\r\n"},
            }));
  EXPECT_TRUE(p.boxes.empty());
}

TEST(UpdateLog, FailureShowsTheBoxOnceWithTheSystemReason) {
  const struct {
    const char* name;
    bool logFolder;
    bool readOnly;
    std::wstring reason;
  } cases[] = {
      {"missing Log folder", false, false, L"系统找不到指定的路径。\r\n"},
      {"file cannot be written", true, true, L"拒绝访问。\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform p;
    // Without the Log folder creation fails, so no file exists and no append is tried.
    if (!c.logFolder) p.folders.clear();
    if (c.readOnly) {
      p.files[kLog] = L"kept\r\n";
      p.readOnly.insert(kLog);
    }
    // A failed log still returns true, because only the registration steps decide the result.
    EXPECT_TRUE(RunRegistration(p));  // the registration itself went through
    ASSERT_EQ(p.boxes.size(), 1u);
    EXPECT_EQ(p.boxes[0].first, L"写本地更新日志错误！\r\n错误原因：" + c.reason);
    EXPECT_EQ(p.boxes[0].second, L"提示");
    // The read-only file stays as it was, with nothing appended.
    EXPECT_EQ(p.files.size(), c.readOnly ? 1u : 0u);
    if (c.readOnly) {
      EXPECT_EQ(p.files[kLog], L"kept\r\n");
    }
    EXPECT_EQ(p.events.back(), L"release accessor");
  }
}

TEST(FrameCycle, StartsAtFrameOneAndWraps) {
  FrameCycle cycle(4);
  std::vector<int> seen{cycle.Current()};
  for (int i = 0; i < 5; ++i) seen.push_back(cycle.Advance());
  // Starts at 1 % 4 = 1, then (3 + 1) % 4 = 0, so after the last frame the sequence goes on at 0.
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 0, 1, 2}));
}

}  // namespace
}  // namespace bootreg
