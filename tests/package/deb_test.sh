#!/usr/bin/env bash
# The Debian package: built with `cpack -G DEB` from the build directory, checked by lintian (no
# errors), then installed with `apt-get install ./kelmo_*.deb` into a scratch Debian root made by
# mmdebstrap from this machine's own package sources, where the programs must run.
# Usage: deb_test.sh BUILD_DIR. Exit code 77 (skipped) when lintian or mmdebstrap is missing, or
# when not run as root.
set -euo pipefail
build=$(cd "$1" && pwd)

for tool in lintian mmdebstrap cpack; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed (scripts/install-deps installs it)"
    exit 77
  fi
done

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: the scratch root needs root (chroot, mount)"
  exit 77
fi

work=$(mktemp -d /tmp/kelmo-deb-XXXXXX)
# The scratch root's /proc is mounted while it is used; nothing is removed while it still is.
cleanup() {
  local proc="$work/root/proc"
  if [ -d "$proc" ] && mountpoint -q "$proc"; then umount "$proc" || umount -l "$proc" || true; fi
  if [ -d "$proc" ] && mountpoint -q "$proc"; then
    echo "left $work: /proc still mounted"
    return
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# 1. The package.
if ! (cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.txt" 2>&1); then
  cat "$work/cpack.txt"
  exit 1
fi
debs=("$work"/out/kelmo_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "FAIL: no single kelmo_*.deb"
  ls "$work/out"
  exit 1
fi
deb=${debs[0]}
echo "built $(basename "$deb")"
dpkg-deb -f "$deb" Depends

# 2. lintian: errors fail, warnings are shown.
lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v "running with root privileges" |
  tee "$work/lintian.txt" || true
if grep -q "^E: " "$work/lintian.txt"; then echo "FAIL: lintian reports errors"; exit 1; fi
echo "lintian: no errors"

# 3. A scratch Debian root, made once per build directory and kept as a tar file.
. /etc/os-release
root_tar="$build/package-root/${VERSION_CODENAME:-stable}.tar"
if [ ! -s "$root_tar" ]; then
  mkdir -p "$(dirname "$root_tar")"
  sources=()
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -s "$f" ] && sources+=("$f")
  done
  mmdebstrap --variant=apt --format=tar --quiet "${VERSION_CODENAME:-stable}" "$root_tar.part" "${sources[@]}" \
    >"$work/mmdebstrap.txt" 2>&1 || { tail -20 "$work/mmdebstrap.txt"; exit 1; }
  mv "$root_tar.part" "$root_tar"
fi
root="$work/root"
mkdir "$root"
tar -C "$root" -xf "$root_tar"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
# The programs find their data beside themselves through /proc/self/exe, as on any system.
mount -t proc proc "$root/proc" || { echo "FAIL: cannot mount /proc in the scratch root"; exit 1; }
cp "$deb" "$root/tmp/"
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root "$@"; }

# 4. Installed by apt from the file, with what its Depends name. The packages apt fetched are kept
# beside the root for the next run.
archives="$build/package-root/archives"
mkdir -p "$archives"
cp "$archives"/*.deb "$root/var/cache/apt/archives/" 2>/dev/null || true
install="cd /tmp && apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq"
install+=" -o APT::Keep-Downloaded-Packages=true ./$(basename "$deb")"
if ! in_root sh -c "$install" >"$work/install.txt" 2>&1; then
  tail -30 "$work/install.txt"
  exit 1
fi
cp "$root"/var/cache/apt/archives/*.deb "$archives/" 2>/dev/null || true
echo "installed"

# 5. The programs run there. The build tree's path is there too, its data directory empty (a
# cleaned build tree): the installed programs read /usr/share/kelmo all the same.
mkdir -p "$root$build/share/kelmo"
fail=0
check() {  # check WHAT EXPECTED-TEXT COMMAND...
  local what=$1 want=$2
  shift 2
  local out
  if ! out=$(in_root "$@" 2>&1); then echo "FAIL: $what: exit code $?: $out"; fail=1; return; fi
  case "$out" in
    *"$want"*) echo "ok: $what" ;;
    *) echo "FAIL: $what: $out"; fail=1 ;;
  esac
}
check "kelmo --version" "kelmo 1.0" kelmo --version
check "kelmo1 --version" "kelmo1 1.0" kelmo1 --version
check "prn2png --version" "prn2png 1.0" prn2png --version
check "kelmo-export --help" "Usage: kelmo-export" kelmo-export --help
# Without a scheme name the editor starts its library (font and driver from /usr/share/kelmo),
# says the name is missing and ends with 0.
check "kelmo without a name" "Quarlin: Shutdown. Message: Your program correct halted" \
  sh -c "cd /tmp && KELMO_HOST=headless kelmo"
# ... in English from the installed catalogue, under any language but Russian.
check "kelmo without a name, in English" "The scheme name is missing." \
  sh -c "cd /tmp && KELMO_HOST=headless LANG=en_US.UTF-8 kelmo"
check "copyright names the licence" "GPL-3.0-or-later" cat /usr/share/doc/kelmo/copyright
for f in /usr/share/man/man1/kelmo.1.gz /usr/share/man/man1/kelmo1.1.gz \
         /usr/share/man/man1/prn2png.1.gz /usr/share/man/man1/kelmo-export.1.gz \
         /usr/share/applications/kelmo.desktop /usr/share/icons/hicolor/scalable/apps/kelmo.svg \
         /usr/share/icons/hicolor/48x48/apps/kelmo.png /usr/share/kelmo/cours16.fnt \
         /usr/share/locale/en/LC_MESSAGES/kelmo.mo; do
  if [ -e "$root$f" ]; then echo "ok: $f"; else echo "FAIL: $f missing"; fail=1; fi
done
if command -v desktop-file-validate >/dev/null; then
  if desktop-file-validate "$root/usr/share/applications/kelmo.desktop"; then
    echo "ok: desktop entry valid"
  else
    fail=1
  fi
fi
exit $fail
