#!/usr/bin/env python3
"""Builds the plug-in entry units for 32-bit Windows and checks what their DLLs export.

A Windows host finds a package's entries with GetProcAddress by their plain names, so each DLL
must export "LoadModule" and "KvGetModuleVersion" undecorated. A program linked against the
DLL must still bind its calls to that DLL. Exits 77 (skipped) where the MinGW tool chain or its
objdump is missing.
"""
import argparse
import re
import shutil
import subprocess
import sys

TRIPLET = "i686-w64-mingw32"
PACKAGES = ["landvet", "quotaset"]
ENTRIES = ["LoadModule", "KvGetModuleVersion"]
SKIPPED = 77


def exported_names(dump):
    """Names of the export table in `objdump -p` output."""
    names = []
    inside = False
    for line in dump.splitlines():
        if line.startswith("[Ordinal/Name Pointer] Table"):
            inside = True
        elif inside:
            match = re.match(r"\s+\[\s*\d+\]\s+(\S+)", line)
            if not match:
                break
            names.append(match.group(1))
    return names


def imported_names(dump):
    """Imported names per DLL (lower case) in `objdump -p` output."""
    imports = {}
    current = None
    for line in dump.splitlines():
        match = re.match(r"\s+DLL Name: (\S+)", line)
        if match:
            current = imports.setdefault(match.group(1).lower(), [])
            continue
        match = re.match(r"\s+[0-9a-f]+\s+\d+\s+(\S+)$", line)
        if current is not None and match:
            current.append(match.group(1))
        elif not line.strip():
            current = None
    return imports


def binds(names, entry):
    """True when an import list holds the entry, plain or stdcall-decorated ("LoadModule@8")."""
    return any(name == entry or name.startswith(entry + "@") for name in names)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--toolchain", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("--generator")
    parser.add_argument("--make-program")
    args = parser.parse_args()

    compiler = shutil.which(f"{TRIPLET}-g++-win32") or shutil.which(f"{TRIPLET}-g++")
    objdump = shutil.which(f"{TRIPLET}-objdump")
    missing = [name for name, path in ((f"{TRIPLET}-g++", compiler), (f"{TRIPLET}-objdump", objdump)) if not path]
    if missing:
        print(f"SKIPPED: {' and '.join(missing)} not installed (scripts/setup.sh installs them)", flush=True)
        return SKIPPED

    shutil.rmtree(args.work, ignore_errors=True)
    configure = [args.cmake, "-S", args.source, "-B", args.work, "-DCMAKE_BUILD_TYPE=Release",
                 f"-DCMAKE_TOOLCHAIN_FILE={args.toolchain}"]
    if args.generator:
        configure += ["-G", args.generator]
    if args.make_program:
        configure.append(f"-DCMAKE_MAKE_PROGRAM={args.make_program}")
    for command in (configure, [args.cmake, "--build", args.work]):
        result = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, text=True)
        if result.returncode != 0:
            print(result.stdout, result.stderr, sep="\n")
            print(f"FAILED: {' '.join(command)} ended with exit code {result.returncode}")
            return 1

    failures = []
    for package in PACKAGES:
        dll = f"{args.work}/{package}.dll"
        exports = exported_names(subprocess.run([objdump, "-p", dll], capture_output=True, text=True,
                                                check=True).stdout)
        print(f"{package}.dll exports: {', '.join(exports)}")
        for entry in ENTRIES:
            if entry not in exports:
                failures.append(f"{package}.dll does not export {entry} by its plain name")
        caller = f"{args.work}/{package}_caller.exe"
        imports = imported_names(subprocess.run([objdump, "-p", caller], capture_output=True, text=True,
                                                check=True).stdout)
        from_package = imports.get(f"{package}.dll", [])
        print(f"{package}_caller.exe imports from {package}.dll: {', '.join(from_package)}")
        for entry in ENTRIES:
            if not binds(from_package, entry):
                elsewhere = sorted(dll for dll, names in imports.items() if binds(names, entry))
                failures.append(f"a program linked against {package}.dll does not import {entry} from it "
                                f"but from {', '.join(elsewhere) or 'nowhere'}")

    for failure in failures:
        print("FAILED:", failure)
    print("windows_entry_exports:", "ok" if not failures else f"{len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
