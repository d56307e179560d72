#!/usr/bin/env python3
"""Runs the real bootreg.exe under Wine and checks what it leaves behind.

Every case gets a fresh Wine prefix and its own Xvfb display in a temporary folder, so cases can
run side by side and leave nothing on the machine. The helper bootreg_probe.exe runs in the same
prefix beside the program to look at its window and answer its message box.

Which build runs is decided by trying, never by the machine's architecture name:

1. The delivered 32-bit program under 32-bit Wine, when Wine's 32-bit loader executes here, a
   32-bit prefix boots and the 32-bit probe runs in it and reports 32-bit pointers.
2. Otherwise the x86-64 build of the same sources under 64-bit Wine in a 64-bit prefix, proven
   the same way with the 64-bit probe.
3. Otherwise the case is reported skipped (exit code 77) with the reasons of both.

The output's first line names the build that ran and why.

    wine_bootreg_test.py --exe bootreg.exe --probe bootreg_probe.exe
                         [--exe64 bootreg.exe --probe64 bootreg_probe.exe] CASE
"""
import argparse
import datetime
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

SUCCESS = "capicom.dll,midas.dll成功写入注册表"
FAILURE_PREFIX = "capicom.dll,midas.dll未能全部写入注册表："
LOG_ERROR = "写本地更新日志错误！\r\n错误原因："
LAYERS_KEY = r"HKCU\Software\Microsoft\Windows NT\CurrentVersion\AppCompatFlags\Layers"
SERVER_KEY = r"HKCR\CLSID\{9E8D2FA1-591C-11D0-BF52-0020AF32BD64}\InProcServer32"
APP_DIR = r"C:\App"
CHINESE = "zh_CN.UTF-8"
PLAIN = "C.UTF-8"
LINE = re.compile(rb"^(\d{4})-(\d\d)-(\d\d) \d\d:\d\d:\d\d  (.*)\r\n$", re.S)


class Failures:
    def __init__(self):
        self.items = []

    def check(self, condition, what):
        if not condition:
            self.items.append(what)
        return condition

    def equal(self, actual, expected, what):
        return self.check(actual == expected, f"{what}: expected {expected!r}, got {actual!r}")


class Display:
    """An Xvfb server on a display number it picks itself, so parallel cases never collide."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            self.close()
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + number

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class Wine:
    """One way to run the program: a build of it, the Wine loader for its width, the prefix kind."""

    def __init__(self, bits, exe, probe, loaders, winearch, title):
        self.bits = bits
        self.exe = exe
        self.probe = probe
        self.loaders = loaders
        self.winearch = winearch
        self.title = title

    def loader(self):
        for candidate in self.loaders:
            if candidate and os.path.isfile(candidate) and os.access(candidate, os.X_OK):
                return candidate
        return None


def wine_32(args):
    # Debian's wrapper /usr/bin/wine falls back to the 64-bit loader when the 32-bit one is
    # missing, so the 32-bit loader is named where Debian puts it.
    return Wine(32, args.exe, args.probe, ["/usr/lib/wine/wine", shutil.which("wine")], "win32",
                "the delivered 32-bit bootreg.exe (PE32) under 32-bit Wine")


def wine_64(args):
    return Wine(64, args.exe64, args.probe64, [shutil.which("wine64"), "/usr/lib/wine/wine64"], "win64",
                "the x86-64 build of bootreg.exe from the same sources under 64-bit Wine")


def last_line(data):
    lines = [l for l in data.decode("utf-8", "replace").splitlines() if l.strip()]
    return lines[-1].strip() if lines else "no output"


class Prefix:
    """A fresh Wine prefix with the program installed in C:\\App."""

    def __init__(self, root, display, locale, wine, loader):
        self.root = root
        self.wine = wine
        self.loader = loader
        self.path = os.path.join(root, "prefix")
        home = os.path.join(root, "home")
        os.makedirs(home)
        self.env = dict(os.environ)
        for name in [k for k in self.env if k.startswith("LC_")] + ["LANGUAGE"]:
            self.env.pop(name, None)
        self.env.update({
            "WINEPREFIX": self.path,
            "WINEARCH": wine.winearch,
            "WINEDEBUG": "-all",
            # No Mono or Gecko installer prompts, no desktop menu entries.
            "WINEDLLOVERRIDES": "mscoree,mshtml=;winemenubuilder.exe=d",
            "DISPLAY": display,
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_RUNTIME_DIR": home,
            "LANG": locale,
            "LC_ALL": locale,
        })
        if wine.bits == 64:
            # As Debian's wrapper does when it falls back to the 64-bit loader: Wine starts the
            # prefix's further processes with it.
            self.env["WINELOADER"] = loader

    def boot(self):
        """Creates the prefix and proves a program of this build runs in it; None or why not."""
        booted = self.run(["wineboot", "-i"], timeout=240)
        if booted.returncode != 0:
            return f"wineboot -i ended with exit code {booted.returncode}: {last_line(booted.stderr)}"
        drive_c = os.path.join(self.path, "drive_c")
        self.app = os.path.join(drive_c, "App")
        os.makedirs(self.app)
        shutil.copy(self.wine.exe, os.path.join(self.app, "bootreg.exe"))
        self.probe = os.path.join(self.app, "bootreg_probe.exe")
        shutil.copy(self.wine.probe, self.probe)
        windows = os.path.join(drive_c, "windows")
        wow = os.path.join(windows, "syswow64")
        # A 32-bit program's C:\Windows\System32 is syswow64 in a 64-bit prefix.
        if self.wine.bits == 32 and os.path.isdir(wow):
            self.system32 = wow
        else:
            self.system32 = os.path.join(windows, "system32")

        hello = os.path.join(self.root, "hello")
        os.makedirs(hello)
        try:
            ran = self.run([self.probe, "hello"], timeout=120, cwd=hello)
        except subprocess.TimeoutExpired:
            return "bootreg_probe.exe hello did not end within 120 s"
        bits = one(read_report(os.path.join(hello, "probe_hello.txt")), "bits")
        if ran.returncode != 0 or bits != str(self.wine.bits):
            return (f"bootreg_probe.exe hello ended with exit code {ran.returncode} and reported "
                    f"{bits or 'nothing'} instead of {self.wine.bits}-bit pointers: {last_line(ran.stderr)}")
        return None

    def run(self, args, timeout, **kwargs):
        return subprocess.run([self.loader] + args, env=self.env, stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=timeout, **kwargs)

    def start(self, args, cwd):
        return subprocess.Popen([self.loader] + args, env=self.env, cwd=cwd, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def reg_value(self, key, name):
        """The REG_SZ data of a value, or None; name None is the default value."""
        args = ["reg", "query", key] + (["/ve"] if name is None else ["/v", name])
        result = self.run(args, timeout=120)
        if result.returncode != 0:
            return None
        for line in result.stdout.decode("utf-8", "replace").splitlines():
            parts = re.split(r"\s{2,}|\t", line.strip(), maxsplit=2)
            if len(parts) == 3 and parts[1] == "REG_SZ":
                return parts[2]
        return None

    def close(self):
        server = os.path.join(os.path.dirname(self.loader), "wineserver")
        if not os.access(server, os.X_OK):
            server = shutil.which("wineserver")
        if server:
            subprocess.run([server, "-k"], env=self.env, stdin=subprocess.DEVNULL, capture_output=True, timeout=60)


def open_prefix(root, display, locale, wine):
    """A booted prefix in which this build runs, or None and the reason it cannot run here."""
    if not wine.exe:
        return None, ("it was not built: the build was configured without its MinGW-w64 compiler "
                      "(scripts/setup.sh installs it)")
    for built in (wine.exe, wine.probe):
        if not os.path.isfile(built):
            return None, f"{built} is missing: the build did not make it"
    loader = wine.loader()
    if not loader:
        return None, "no Wine loader for it is installed"
    try:
        version = subprocess.run([loader, "--version"], stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    except OSError as error:  # "Exec format error" where the kernel cannot run the loader
        return None, f"{loader} does not execute here: {error.strerror}"
    except subprocess.TimeoutExpired:
        return None, f"{loader} --version did not end within 60 s"
    if version.returncode != 0:
        return None, f"{loader} --version ended with exit code {version.returncode}: {last_line(version.stderr)}"
    folder = os.path.join(root, f"wine{wine.bits}")
    os.makedirs(folder)
    prefix = Prefix(folder, display, locale, wine, loader)
    try:
        why_not = prefix.boot()
    except subprocess.TimeoutExpired as error:
        why_not = f"{' '.join(error.cmd[1:])} did not end within {error.timeout} s"
    if why_not:
        prefix.close()
        shutil.rmtree(folder, ignore_errors=True)
        return None, f"{loader}: {why_not}"
    return prefix, loader


def read_report(path):
    """key=value lines written by the probe; a key may repeat."""
    report = {}
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            for line in f.read().splitlines():
                key, _, value = line.partition("=")
                value = value.replace("\\r", "\r").replace("\\n", "\n").replace("\\\\", "\\")
                report.setdefault(key, []).append(value)
    return report


def one(report, key):
    values = report.get(key, [])
    return values[0] if len(values) == 1 else values


class Run:
    """One start of bootreg.exe, watched by the probe."""

    def __init__(self, prefix, work, answer_box=False):
        self.folder = work
        os.makedirs(work)
        probe = prefix.start([prefix.probe, "box" if answer_box else "window"], cwd=work)
        ready = os.path.join(work, "probe_ready.txt")
        deadline = time.monotonic() + 120
        while not os.path.exists(ready) and probe.poll() is None and time.monotonic() < deadline:
            time.sleep(0.05)
        program = prefix.start([APP_DIR + r"\bootreg.exe"], cwd=work)
        try:
            self.exit_code = program.wait(timeout=120)
        except subprocess.TimeoutExpired:
            program.kill()
            program.wait()
            self.exit_code = None  # did not end by itself
        try:
            probe.wait(timeout=120)
        except subprocess.TimeoutExpired:
            probe.kill()
            probe.wait()
        self.window = read_report(os.path.join(work, "probe_window.txt"))
        self.box = read_report(os.path.join(work, "probe_box.txt"))
        self.closed = read_report(os.path.join(work, "probe_closed.txt"))


def check_ended(f, run):
    f.equal(run.exit_code, 0, "bootreg.exe ended by itself with exit code")
    f.equal(one(run.closed, "closed"), "1", "wait window closed by itself")


def check_registry(f, prefix):
    f.equal(prefix.reg_value(LAYERS_KEY, "capicom.dll"), r"C:\Windows\System32\capicom.dll", "capicom.dll value")
    f.equal(prefix.reg_value(SERVER_KEY, None), r"C:\Windows\System32\midas.dll", "InProcServer32 default value")


def log_lines(f, prefix, encoding, started):
    """All log lines, decoded, after checking file names against the dates in the lines."""
    log_dir = os.path.join(prefix.app, "Log")
    files = sorted(os.listdir(log_dir))
    today = datetime.date.today()
    lines = []
    for name in files:
        match = re.fullmatch(r"Update(\d{8})\.log", name)
        if not f.check(match, f"unexpected file in Log: {name}"):
            continue
        day = datetime.datetime.strptime(match.group(1), "%Y%m%d").date()
        f.check(started <= day <= today, f"log file of another day: {name}")
        with open(os.path.join(log_dir, name), "rb") as file:
            raw = file.read()
        for line in raw.splitlines(keepends=True):
            parsed = LINE.match(line)
            if not f.check(parsed, f"malformed log line {line!r}"):
                continue
            f.equal(parsed.group(1) + parsed.group(2) + parsed.group(3), match.group(1).encode(),
                    f"date of a line in {name}")
            lines.append(parsed.group(4).decode(encoding, "strict"))
    return lines


def case_registers(args, f, prefix, root):
    library = os.path.join(prefix.app, "Library")
    os.makedirs(library)
    os.makedirs(os.path.join(prefix.app, "Log"))
    payload = b"MZ" + os.urandom(64 * 1024)
    with open(os.path.join(library, "midas.dll"), "wb") as file:
        file.write(payload)
    started = datetime.date.today()
    run = Run(prefix, os.path.join(root, "run"))
    check_ended(f, run)

    w = run.window
    f.equal(one(w, "found"), "1", "wait window seen")
    f.equal(one(w, "caption"), "智能升级", "caption")
    f.equal((one(w, "client_width"), one(w, "client_height")), ("342", "76"), "client size")
    f.equal((one(w, "popup"), one(w, "caption_bar"), one(w, "border"), one(w, "sysmenu")), ("1", "0", "0", "0"),
            "borderless popup without border icons")
    f.equal((one(w, "topmost"), one(w, "appwindow")), ("1", "1"), "topmost with a taskbar button")
    try:
        f.equal(int(one(w, "left")), (int(one(w, "screen_width")) - int(one(w, "width"))) // 2, "centred left")
        f.equal(int(one(w, "top")), (int(one(w, "screen_height")) - int(one(w, "height"))) // 2, "centred top")
    except (TypeError, ValueError):
        f.check(False, f"window geometry missing: {w}")
    f.equal(w.get("text"), ["正在注册现金管理产品, 请稍候..."], "static texts of the window")
    f.equal(w.get("text_rect"), ["59,30,318,16"], "place of stMsgText")

    target = os.path.join(prefix.system32, "midas.dll")
    if f.check(os.path.exists(target), "midas.dll in the system folder"):
        with open(target, "rb") as file:
            f.check(file.read() == payload, "midas.dll copied byte for byte")
    check_registry(f, prefix)
    # Under a Chinese locale the ANSI code page is 936: the message must read back as GBK.
    f.equal(log_lines(f, prefix, "gbk", started), [SUCCESS], "log lines")


def case_missing_library(args, f, prefix, root):
    os.makedirs(os.path.join(prefix.app, "Log"))
    started = datetime.date.today()
    run = Run(prefix, os.path.join(root, "run"))
    check_ended(f, run)
    f.check(not os.path.exists(os.path.join(prefix.system32, "midas.dll")), "nothing copied")
    check_registry(f, prefix)
    lines = log_lines(f, prefix, "gbk", started)
    if f.equal(len(lines), 1, "number of log lines"):
        copy_failed = FAILURE_PREFIX + "复制" + APP_DIR + r"\Library\midas.dll到C:\Windows\System32\midas.dll失败："
        f.check(lines[0].startswith(copy_failed), f"log line names the failed copy: {lines[0]!r}")
        reason = lines[0][len(copy_failed):]
        f.check(reason.strip() and "；" not in reason, f"one failure with the system's reason: {reason!r}")


def case_two_runs(args, f, prefix, root):
    # A non-Chinese locale: the log is still written in the ANSI code page (1252 here), so the
    # Chinese characters of the message turn into "?" rather than UTF-8 bytes.
    library = os.path.join(prefix.app, "Library")
    os.makedirs(library)
    os.makedirs(os.path.join(prefix.app, "Log"))
    with open(os.path.join(library, "midas.dll"), "wb") as file:
        file.write(b"MZ" + bytes(range(256)) * 16)
    started = datetime.date.today()
    for n in (1, 2):
        run = Run(prefix, os.path.join(root, f"run{n}"))
        check_ended(f, run)
    expected = SUCCESS.encode("cp1252", "replace").decode("cp1252")
    f.equal(log_lines(f, prefix, "cp1252", started), [expected, expected], "log lines of both runs")
    log_files = os.listdir(os.path.join(prefix.app, "Log"))
    if started == datetime.date.today():
        f.equal(len(log_files), 1, "both runs of one day share one file")


def case_missing_log_folder(args, f, prefix, root):
    library = os.path.join(prefix.app, "Library")
    os.makedirs(library)
    with open(os.path.join(library, "midas.dll"), "wb") as file:
        file.write(b"MZ payload")
    run = Run(prefix, os.path.join(root, "run"), answer_box=True)
    check_ended(f, run)
    b = run.box
    f.equal(one(b, "found"), "1", "log error box shown with caption 提示")
    text = one(b, "text")
    if f.check(isinstance(text, str), f"one text in the box: {text!r}"):
        f.check(text.startswith(LOG_ERROR) and text[len(LOG_ERROR):].strip(),
                f"box text is the log error with the system's reason: {text!r}")
    f.equal((one(b, "buttons"), one(b, "button_id"), one(b, "icon")), ("1", "1", "1"),
            "information icon and a single OK button")
    f.equal(one(b, "owner_is_form"), "1", "box owned by the wait window")
    f.check(not os.path.exists(os.path.join(prefix.app, "Log")), "no Log folder created")
    check_registry(f, prefix)


def case_exe_format(args, f):
    result = subprocess.run(["file", "-b", args.exe], capture_output=True, text=True, check=True)
    f.check(result.stdout.startswith("PE32 executable (GUI) Intel 80386"), f"file reports {result.stdout.strip()!r}")
    with open(args.exe, "rb") as file:
        image = file.read()
    # The manifest resource is stored as it was written; the version block in UTF-16.
    f.check(b'level="asInvoker"' in image, "manifest requests asInvoker")
    f.check(b'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' in image,
            "manifest depends on common controls 6")
    f.check("VS_VERSION_INFO".encode("utf-16-le") in image and "OriginalFilename".encode("utf-16-le") in image,
            "version resource")
    f.check(b"\x28\x00\x00\x00\x20\x00\x00\x00\x40\x00\x00\x00\x01\x00\x20\x00" in image, "32x32 icon image")
    objdump = shutil.which("i686-w64-mingw32-objdump")
    if objdump:
        imports = subprocess.run([objdump, "-p", args.exe], capture_output=True, text=True, check=True).stdout
        dlls = sorted(set(re.findall(r"DLL Name: (\S+)", imports)))
        mingw = [d for d in dlls if re.match(r"(?i)lib(gcc|stdc\+\+|winpthread)", d)]
        f.equal(mingw, [], f"MinGW run-time DLLs imported (all imports: {dlls})")


CASES = {
    "registers": (case_registers, CHINESE),
    "missing-library": (case_missing_library, CHINESE),
    "two-runs": (case_two_runs, PLAIN),
    "missing-log-folder": (case_missing_log_folder, CHINESE),
}


def locale_available(name):
    wanted = name.lower().replace("-", "").replace("_", "")
    out = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout
    return any(l.lower().replace("-", "").replace("_", "") == wanted for l in out.split())


SKIPPED = 77  # CTest's SKIP_RETURN_CODE for these tests


def skip(reason):
    print(f"SKIPPED: {reason}", flush=True)
    return SKIPPED


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True, help="the delivered 32-bit program")
    parser.add_argument("--probe", required=True, help="the helper built beside it")
    parser.add_argument("--exe64", help="the x86-64 build of the program")
    parser.add_argument("--probe64", help="the helper built beside it")
    parser.add_argument("--work", help="parent of the temporary folder")
    parser.add_argument("case", choices=sorted(CASES) + ["exe-format"])
    args = parser.parse_args()

    f = Failures()
    if args.case == "exe-format":
        case_exe_format(args, f)
    else:
        body, locale = CASES[args.case]
        if locale != PLAIN and not locale_available(locale):
            return skip(f"locale {locale} is not generated here (scripts/setup.sh makes it)")
        if not shutil.which("Xvfb"):
            return skip("Xvfb is not installed (scripts/setup.sh installs it)")
        if args.work:
            os.makedirs(args.work, exist_ok=True)
        root = tempfile.mkdtemp(prefix=f"bootreg-{args.case}-", dir=args.work)
        display = prefix = None
        try:
            display = Display()
            reasons = []
            for wine in (wine_32(args), wine_64(args)):
                prefix, detail = open_prefix(root, display.name, locale, wine)
                if prefix:
                    why = "; ".join(reasons) if reasons else f"a {wine.bits}-bit program runs here"
                    print(f"ran: {wine.title} ({detail}), because {why}", flush=True)
                    break
                reasons.append(f"{wine.title} cannot run: {detail}")
            if not prefix:
                return skip("neither build can run here: " + "; ".join(reasons))
            body(args, f, prefix, root)
        finally:
            if prefix:
                prefix.close()
            if display:
                display.close()
            if os.environ.get("BOOTREG_KEEP_PREFIX"):
                print(f"kept {root}")
            else:
                shutil.rmtree(root, ignore_errors=True)

    for item in f.items:
        print("FAILED:", item)
    print(f"{args.case}: {'ok' if not f.items else f'{len(f.items)} failure(s)'}")
    return 1 if f.items else 0


if __name__ == "__main__":
    sys.exit(main())
