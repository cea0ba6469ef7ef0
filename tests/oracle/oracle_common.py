"""What the oracle drivers share: booted Wine prefixes, clones of them, running
the two builds' programs, and readable differences."""
import argparse
import difflib
import json
import os
import shutil
import subprocess

WINE_DLL_OVERRIDES = "mscoree,mshtml=;winemenubuilder.exe=d"


def parse_args(description, extra=None):
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--posix-bin", required=True, help="bin folder of the POSIX (default) build")
    parser.add_argument("--win32-bin", required=True, help="bin folder of the win32 build")
    parser.add_argument("--work", required=True, help="folder for prefixes and results")
    parser.add_argument("--keep", action="store_true", help="keep the prefixes of this run")
    if extra:
        extra(parser)
    args = parser.parse_args()
    for name, folder in (("POSIX", args.posix_bin), ("win32", args.win32_bin)):
        if not os.path.isdir(folder):
            parser.error("%s build not found at %s (build it first)" % (name, folder))
    args.work = os.path.abspath(args.work)
    args.posix_bin = os.path.abspath(args.posix_bin)
    args.win32_bin = os.path.abspath(args.win32_bin)
    os.makedirs(args.work, exist_ok=True)
    return args


def wine_env(prefix, arch):
    env = dict(os.environ)
    env.update(WINEPREFIX=prefix, WINEARCH=arch, WINEDEBUG="-all", WINEDLLOVERRIDES=WINE_DLL_OVERRIDES)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "VANDREL_PREFIX"):
        env.pop(name, None)
    return env


def wine_loader(arch):
    """The loader that boots a prefix of this kind (64-bit Wine for win64)."""
    return "/usr/lib/wine/wine64" if arch == "win64" else "wine"


def base_prefix(work, arch):
    """A prefix booted by wineboot, made once under the work folder."""
    prefix = os.path.join(work, "base-" + arch)
    if not os.path.exists(os.path.join(prefix, "system.reg")):
        shutil.rmtree(prefix, ignore_errors=True)
        os.makedirs(prefix)
        env = wine_env(prefix, arch)
        subprocess.run([wine_loader(arch), "wineboot", "-i"], env=env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], env=env, check=True)
    return prefix


def clone_prefix(base, target):
    """A copy of a booted prefix: the files of drive_c hard-linked, the registry files copied,
    so nothing written to the copy reaches the base."""
    shutil.rmtree(target, ignore_errors=True)
    os.makedirs(os.path.dirname(target), exist_ok=True)
    subprocess.run(["cp", "-al", base, target], check=True)
    for name in ("system.reg", "user.reg", "userdef.reg"):
        path = os.path.join(target, name)
        if os.path.exists(path):
            os.remove(path)
            shutil.copy2(os.path.join(base, name), path)
    # The server folder is found by the prefix folder's inode, so a copy has its own server.
    return target


def windows_path(unix_path):
    return "Z:" + os.path.abspath(unix_path).replace("/", "\\")


def run_wine(prefix, arch, exe, args, check=True):
    """Runs a win32 program in the prefix; stdout as text with Unix line ends."""
    result = subprocess.run(["wine", exe] + list(args), env=wine_env(prefix, arch),
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if check and result.returncode not in (0, 1):
        raise RuntimeError("wine %s failed (%d): %s" % (exe, result.returncode, result.stderr.decode(errors="replace")))
    return result.stdout.decode("utf-8", "replace").replace("\r\n", "\n")


def stop_wine(prefix, arch):
    """Stops this prefix's own wineserver; it saves the registry first."""
    subprocess.run(["wineserver", "-k"], env=wine_env(prefix, arch), stderr=subprocess.DEVNULL)


def wait_wine(prefix, arch):
    subprocess.run(["wineserver", "-w"], env=wine_env(prefix, arch), stderr=subprocess.DEVNULL)


def run_posix(prefix, exe, args, check=True):
    env = dict(os.environ)
    env["VANDREL_PREFIX"] = prefix
    env.pop("WINEPREFIX", None)
    result = subprocess.run([exe] + list(args), env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if check and result.returncode not in (0, 1):
        raise RuntimeError("%s failed (%d): %s" % (exe, result.returncode, result.stderr.decode(errors="replace")))
    return result.stdout.decode("utf-8", "replace")


def json_lines(text):
    return [json.loads(line) for line in text.splitlines() if line.strip()]


def difference(posix, wine, labels=("POSIX build", "win32 build under Wine")):
    """A unified diff of two JSON values, or None when they are equal."""
    if posix == wine:
        return None
    left = json.dumps(posix, indent=1, sort_keys=True, ensure_ascii=False).splitlines()
    right = json.dumps(wine, indent=1, sort_keys=True, ensure_ascii=False).splitlines()
    return "\n".join(difflib.unified_diff(left, right, labels[0], labels[1], lineterm="", n=4))
