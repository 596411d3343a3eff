#!/usr/bin/env python3
"""The Debian package on a fresh minimal Debian 12, as a player installs it.

Builds the package from the build tree (cpack, into a scratch folder), runs lintian on it, copies a
minimal Debian 12 (debootstrap --variant=minbase, made once and kept in --cache-dir), and inside
that copy: apt-get install ./numora_*.deb (which must pull the runtime libraries), numora --version
as a user with a login shell's PATH, a headless run from another folder whose screenshot must be
the menu (the pixels the build's own program draws), desktop-file-validate and appstreamcli
validate on the installed files, then apt-get remove, after which nothing of the package may be
left. The copy runs in a private mount and process namespace, so nothing it mounts outlives it and
the machine's own /usr is never touched.

Exit status 0 when every check passed, 1 when one failed, 77 (skipped, saying why) where it cannot
run at all: not root, no private mount namespace, Debian's mirror out of reach.
"""
import argparse
import fcntl
import glob
import gzip
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "web"))
from browser import Picture  # noqa: E402  (the PNG reader the web test uses)

SKIP = 77
SUITE = "bookworm"
BASE_NAME = "debian-12-minbase"
USER = "player"
SHOT_ARGS = "--headless --frames 40 --window 540x960 --seed 7"
DESKTOP = "usr/share/applications/numora.desktop"
METAINFO = "usr/share/metainfo/com.numora.game.metainfo.xml"
# Paths whose changes are the package manager's and the libraries' business, not the package's.
NOT_COMPARED = ("proc", "dev", "sys", "run", "tmp", "root", "home", "var/cache", "var/log", "var/lib/apt",
                "var/lib/dpkg/status", "var/lib/dpkg/status-old", "var/lib/dpkg/available",
                "var/lib/dpkg/lock", "var/lib/dpkg/lock-frontend", "var/lib/dpkg/triggers",
                "var/lib/dpkg/updates")


class Failed(Exception):
    pass


class Skipped(Exception):
    pass


def run(args, timeout=600, check=True, **kwargs):
    result = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                            timeout=timeout, **kwargs)
    if check and result.returncode != 0:
        raise Failed(f"{' '.join(map(shlex.quote, map(str, args)))} exited {result.returncode}:\n"
                     + result.stdout[-3000:])
    return result


def host_mirror():
    """The Debian mirror this machine's apt uses."""
    for path in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")):
        with open(path) as f:
            for line in f:
                if line.startswith("URIs:") and "security" not in line and "debian" in line:
                    return line.split(":", 1)[1].strip()
    if os.path.exists("/etc/apt/sources.list"):
        with open("/etc/apt/sources.list") as f:
            for line in f:
                words = line.split()
                if len(words) > 2 and words[0] == "deb" and "security" not in words[1]:
                    return words[1]
    return "http://deb.debian.org/debian"


def check_preconditions(mirror):
    if os.geteuid() != 0:
        raise Skipped("needs root (debootstrap, chroot); CI runs the suite as root")
    for tool in ("debootstrap", "unshare", "chroot", "cpack", "lintian", "desktop-file-validate", "appstreamcli"):
        if not shutil.which(tool):
            raise Failed(f"{tool} is missing; scripts/install-deps installs it")
    # The copy of Debian gets its /proc and /dev in a mount namespace of its own, made private so
    # that nothing mounted there can show up outside. Inside a chroot (whose / is no mount point)
    # or a container without the right, that cannot be had, and mounting without it could leave
    # mounts behind on the machine.
    probe = run(["unshare", "--mount", "--pid", "--fork", "true"], check=False, timeout=30)
    if probe.returncode != 0:
        raise Skipped("no private mount namespace here (unshare: " + probe.stdout.strip()
                      + "); inside a chroot or a container the check cannot run, on a machine of its own it does")
    try:
        urllib.request.urlopen(f"{mirror}/dists/{SUITE}/Release", timeout=20).read(64)
    except OSError as e:
        raise Skipped(f"Debian's mirror {mirror} is out of reach ({e})")


# [SECTION] The minimal Debian 12, made once

def sources_list(mirror):
    security = mirror.rsplit("/debian", 1)[0] + "/debian-security" if mirror.endswith("/debian") \
        else "http://deb.debian.org/debian-security"
    return (f"deb {mirror} {SUITE} main\n"
            f"deb {mirror} {SUITE}-updates main\n"
            f"deb {security} {SUITE}-security main\n")


def base_image(cache_dir, mirror, log):
    """The cached minimal Debian 12; made by debootstrap the first time (under a lock, so two runs
    at once make it once), in a side folder renamed into place only when complete."""
    base = os.path.join(cache_dir, BASE_NAME)
    with open(os.path.join(cache_dir, "lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if os.path.isfile(os.path.join(base, "etc", "debian_version")):
            return base
        started = time.monotonic()
        making = tempfile.mkdtemp(prefix="making-", dir=cache_dir)
        os.chmod(making, 0o755)  # it becomes /
        try:
            run(["debootstrap", "--variant=minbase", SUITE, making, mirror], timeout=900)
            with open(os.path.join(making, "etc", "apt", "sources.list"), "w") as f:
                f.write(sources_list(mirror))
            for fetched in glob.glob(os.path.join(making, "var/cache/apt/archives/*.deb")):
                os.remove(fetched)  # debootstrap's own downloads
            os.rename(making, base)
        finally:
            if os.path.exists(making):
                remove_tree(making)
        log(f"made the minimal Debian 12 in {base} ({time.monotonic() - started:.0f} s)")
    return base


def remove_tree(path):
    # Never across a mount point, though nothing should be mounted there outside the namespaces.
    subprocess.run(["rm", "-rf", "--one-file-system", path], check=False)


def clear_old_runs(cache_dir, hours=3):
    for path in glob.glob(os.path.join(cache_dir, "run-*")) + glob.glob(os.path.join(cache_dir, "making-*")):
        try:
            if time.time() - os.path.getmtime(path) > hours * 3600:
                remove_tree(path)
        except OSError:
            pass


class Debian:
    """A fresh copy of the minimal Debian 12 in `root`; commands run in it through chroot, in
    namespaces of their own (a private /proc and /dev mount that go when the command ends)."""

    def __init__(self, base, root):
        run(["cp", "-a", base, root], timeout=300)
        os.chmod(root, 0o755)
        shutil.copy("/etc/resolv.conf", os.path.join(root, "etc", "resolv.conf"))
        self.root = root

    def path(self, inside):
        return os.path.join(self.root, inside.lstrip("/"))

    def run(self, script, user=None, timeout=600, check=True):
        if user:
            script = f"su -l {user} -c {shlex.quote(script)}"
        root = shlex.quote(self.root)
        inner = (f"mount --bind /dev {root}/dev && exec chroot {root} /usr/bin/env -i "
                 "PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "
                 f"/bin/sh -c {shlex.quote(script)}")
        return run(["unshare", "--mount", "--pid", "--fork", f"--mount-proc={self.root}/proc", "sh", "-c", inner],
                   timeout=timeout, check=check)

    def snapshot(self):
        """Every path under / (but the package manager's state, caches, homes), as a set."""
        found = set()
        for top, dirs, files in os.walk(self.root):
            rel_top = os.path.relpath(top, self.root)
            rel_top = "" if rel_top == "." else rel_top
            for name in list(dirs):
                rel = os.path.join(rel_top, name)
                if rel in NOT_COMPARED:
                    dirs.remove(name)
                    continue
                found.add("/" + rel)
            for name in files:
                rel = os.path.join(rel_top, name)
                if rel not in NOT_COMPARED:
                    found.add("/" + rel)
        return found

    def owners(self, paths):
        """{path: the packages owning it} for those paths some installed package owns (dpkg -S;
        with merged /usr a file may be recorded under /lib as well as /usr/lib)."""
        aliases = {}
        for p in paths:
            aliases[p] = p
            for merged in ("/usr/lib/", "/usr/bin/", "/usr/sbin/"):
                if p.startswith(merged):
                    aliases[p[len("/usr"):]] = p
        owned = {}
        names = sorted(aliases)
        for at in range(0, len(names), 200):
            out = self.run("dpkg -S " + " ".join(map(shlex.quote, names[at:at + 200])) + " 2>/dev/null",
                           check=False).stdout
            for line in out.splitlines():
                if ": " in line:
                    packages, path = line.split(": ", 1)
                    if path in aliases:
                        owned.setdefault(aliases[path], set()).update(p.strip() for p in packages.split(","))
        return owned


# [SECTION] The checks

def build_package(build_dir, work):
    out = os.path.join(work, "package")
    run(["cpack", "-G", "DEB", "-B", out, "--config", os.path.join(build_dir, "CPackConfig.cmake")], timeout=300)
    debs = glob.glob(os.path.join(out, "numora_*_*.deb"))
    if len(debs) != 1:
        raise Failed(f"cpack made {debs}, wanted one numora_<version>_<arch>.deb")
    return debs[0]


def check_lintian(deb):
    result = run(["lintian", "--fail-on", "error,warning", "--no-tag-display-limit", deb], check=False, timeout=300)
    problems = [line for line in result.stdout.splitlines() if line[:2] in ("E:", "W:")]
    if result.returncode != 0 or problems:
        raise Failed("lintian:\n" + result.stdout)
    return result.stdout.strip()


def check_menu_shot(shot_png, reference_png):
    with open(shot_png, "rb") as a, open(reference_png, "rb") as b:
        shot, reference = Picture(a.read()), Picture(b.read())
    if (shot.width, shot.height) != (540, 960):
        raise Failed(f"the installed program's screenshot is {shot.width} x {shot.height}, wanted 540 x 960")
    colours = set()
    for row in shot.rows:
        step = shot.channels
        colours.update(bytes(row[x:x + 3]) for x in range(0, len(row), step))
    if len(colours) < 1000:
        raise Failed(f"the screenshot has {len(colours)} colours: not the menu (a blank or broken frame)")
    if any(abs(c - 246) > 8 for c in shot.pixel(2, 2)):
        raise Failed(f"the menu's light background is {shot.pixel(2, 2)} at the top left")
    differing = sum(1 for y in range(shot.height) for x in range(shot.width)
                    if shot.pixel(x, y) != reference.pixel(x, y))
    if differing:
        raise Failed(f"{differing} pixels differ from the menu the build's own program draws")


def leftovers(debian, before, package_files, owned_after):
    """What the package left behind: its own files, its dpkg records, or anything new named after it."""
    problems = []
    for path in package_files:
        if not os.path.lexists(debian.path(path)):
            continue
        if os.path.isdir(debian.path(path)) and not os.path.islink(debian.path(path)) and path in owned_after:
            continue  # a folder other packages own as well (/usr/share/icons/hicolor/...)
        problems.append(path)
    for path in sorted(debian.snapshot() - before):
        if "numora" in path and path not in problems:
            problems.append(path)
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--program", required=True, help="the build's own numora (the reference screenshot)")
    parser.add_argument("--cache-dir", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--keep", action="store_true", help="keep the Debian copy (for a look inside)")
    args = parser.parse_args()
    started = time.monotonic()

    def log(text):
        print(f"[{time.monotonic() - started:5.0f} s] {text}", flush=True)

    mirror = host_mirror()
    work = None
    try:
        check_preconditions(mirror)
        os.makedirs(args.cache_dir, exist_ok=True)
        os.makedirs(args.out, exist_ok=True)
        clear_old_runs(args.cache_dir)
        work = tempfile.mkdtemp(prefix="run-", dir=args.cache_dir)

        deb = build_package(args.build_dir, work)
        log(f"ok   cpack made {os.path.basename(deb)} ({os.path.getsize(deb) // 1024} KiB)")
        check_lintian(deb)
        log("ok   lintian: no errors, no warnings")

        base = base_image(args.cache_dir, mirror, log)
        debian = Debian(base, os.path.join(work, "root"))
        log(f"ok   a fresh copy of the minimal Debian 12 from {base}")
        archives = os.path.join(args.cache_dir, "archives")
        os.makedirs(archives, exist_ok=True)
        for cached in glob.glob(os.path.join(archives, "*.deb")):
            os.link(cached, debian.path("/var/cache/apt/archives/" + os.path.basename(cached)))
        # Downloads kept from earlier runs: this run installs the same packages, offline where it can.
        # (apt downloads as its own user, into a folder of its own.)
        debian.run("chown -R _apt:root /var/cache/apt/archives/partial && apt-get update -q", timeout=300)
        before = debian.snapshot()
        if os.path.lexists(debian.path("/usr/games/numora")):
            raise Failed("the fresh Debian already has a numora")

        shutil.copy(deb, debian.path("/tmp/"))
        os.chmod(debian.path("/tmp/" + os.path.basename(deb)), 0o644)
        installed = debian.run(f"cd /tmp && apt-get install -y -q ./{shlex.quote(os.path.basename(deb))}", timeout=900)
        pulled = [line.split()[2] for line in installed.stdout.splitlines() if line.startswith("Setting up ")]
        for lib in ("libsdl2-2.0-0", "libsdl2-image-2.0-0", "libsdl2-mixer-2.0-0", "libjsoncpp25"):
            if not any(p.startswith(lib + ":") or p == lib for p in pulled):
                raise Failed(f"apt-get install did not pull {lib}:\n{installed.stdout[-2000:]}")
        log(f"ok   apt-get install ./{os.path.basename(deb)} pulled {len(pulled) - 1} packages with it")
        with open(os.path.join(archives, ".lock"), "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            for fetched in glob.glob(debian.path("/var/cache/apt/archives/*.deb")):
                kept = os.path.join(archives, os.path.basename(fetched))
                if not os.path.exists(kept):
                    shutil.copy(fetched, kept + ".part")
                    os.rename(kept + ".part", kept)
        package_files = [p for p in debian.run("dpkg -L numora").stdout.splitlines() if p.startswith("/")]

        debian.run(f"useradd --create-home --shell /bin/bash {USER}")
        where = debian.run("command -v numora", user=USER).stdout.strip()
        if where != "/usr/games/numora":
            raise Failed(f"a user's login shell finds numora at '{where}', wanted /usr/games/numora")
        version = debian.run("numora --version", user=USER).stdout.strip()
        if not version.startswith("numora "):
            raise Failed(f"numora --version said '{version}'")
        log(f"ok   a user's PATH has {where}; numora --version: {version}")

        debian.run("mkdir -p elsewhere && cd elsewhere && "
                   f"numora {SHOT_ARGS} --screenshot /home/{USER}/menu.png", user=USER, timeout=120)
        shot = os.path.join(args.out, "installed-menu.png")
        shutil.copy(debian.path(f"/home/{USER}/menu.png"), shot)
        reference = os.path.join(args.out, "build-menu.png")
        with tempfile.TemporaryDirectory() as data:
            run([args.program, *SHOT_ARGS.split(), "--data-dir", data, "--screenshot", reference], timeout=120)
        check_menu_shot(shot, reference)
        if not os.path.isdir(debian.path(f"/home/{USER}/.local/share/numora")):
            raise Failed("the installed program made no data folder ~/.local/share/numora/")
        log(f"ok   from another folder the installed program draws the menu ({shot})")

        run(["desktop-file-validate", debian.path(DESKTOP)])
        run(["appstreamcli", "validate", "--no-net", "--pedantic", debian.path(METAINFO)])
        with gzip.open(debian.path("/usr/share/man/man6/numora.6.gz"), "rt") as f:
            if '.TH NUMORA "6"' not in f.read():
                raise Failed("the man page is not numora's in section 6")
        log("ok   desktop-file-validate, appstreamcli validate --no-net, the man page in section 6")

        debian.run("apt-get remove -y -q numora", timeout=300)
        status = debian.run("dpkg-query -W -f='${db:Status-Status}' numora 2>/dev/null || true").stdout.strip()
        if status not in ("", "not-installed"):
            raise Failed(f"after apt-get remove dpkg says numora is '{status}'")
        dirs = [p for p in package_files if os.path.isdir(debian.path(p))]
        left = leftovers(debian, before, package_files, debian.owners(dirs))
        if left:
            raise Failed("apt-get remove left: " + ", ".join(left))
        log(f"ok   apt-get remove left nothing of the package's {len(package_files)} paths "
            "(the player's own data folder stays in their home)")
    except Skipped as e:
        print(f"SKIP: {e}")
        return SKIP
    except (Failed, subprocess.TimeoutExpired) as e:
        print(f"FAIL: {e}")
        return 1
    finally:
        if work and not args.keep:
            remove_tree(work)
        elif work:
            print(f"kept {work}")
    log("package test: every check passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
