#!/usr/bin/env bash
# Builds the Debian package from a built CMake tree: the install target staged under /usr and
# stripped, the documentation Debian asks for, the dependencies that dpkg-shlibdeps computes from
# the binaries (and ICU's, which the program opens itself), and dpkg-deb. Prints the package's path.
# Usage: packaging/make_deb.sh <build folder> <output folder>
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
build="$(cd "${1:?usage: make_deb.sh <build folder> <output folder>}" && pwd)"
mkdir -p "${2:?usage: make_deb.sh <build folder> <output folder>}"
output="$(cd "$2" && pwd)"

name=keyfold
version="$(head -n1 "$root/VERSION" | tr -d '[:space:]')"
architecture="$(dpkg --print-architecture)"
package="$output/${name}_${version}_${architecture}.deb"

work="$(mktemp -d "${TMPDIR:-/tmp}/keyfold-deb-XXXXXX")"
trap 'rm -rf "$work"' EXIT
stage="$work/stage"
umask 022

DESTDIR="$stage" cmake --install "$build" --prefix /usr --strip >/dev/null
# The shell is a module the program loads itself, not a library to execute.
find "$stage/usr/lib" -name '*.so' -exec chmod 0644 {} +
# What dh_strip also drops: the compiler's version notes.
find "$stage/usr/bin" "$stage/usr/lib" -type f -exec objcopy --remove-section=.comment {} \;

doc="$stage/usr/share/doc/$name"
install -d "$doc" "$stage/usr/share/man/man1"
# The copyright file: ours, then the licence of each package the embedded interface includes.
python3 - "$root/ui" >"$doc/copyright" <<'PYTHON'
import json, pathlib, sys
ui = pathlib.Path(sys.argv[1])
print((ui.parent / "packaging/copyright").read_text().rstrip())
for name in sorted(json.loads((ui / "package.json").read_text()).get("dependencies", {})):
    folder = ui / "node_modules" / name
    if not (folder / "package.json").is_file():
        sys.exit(f"{folder} is missing: run npm ci in ui/ first")
    manifest = json.loads((folder / "package.json").read_text())
    print(f"\n{name} {manifest['version']}, licence {manifest.get('license', 'unstated')}:")
    # A package without a licence file is named with its licence's identifier alone.
    for licence in sorted(folder.glob("LICEN[CS]E*")):
        print()
        for line in licence.read_text().rstrip().splitlines():
            print(f"  {line}".rstrip())
PYTHON
chmod 0644 "$doc/copyright"
# A native package's change log, gzip'd without a time stamp so that the package is reproducible.
sed -e "s/@VERSION@/$version/" "$here/changelog.in" | gzip -9n >"$doc/changelog.gz"
gzip -9n <"$here/keyfold.1" >"$stage/usr/share/man/man1/keyfold.1.gz"
chmod 0644 "$doc/changelog.gz" "$stage/usr/share/man/man1/keyfold.1.gz"

# dpkg-shlibdeps reads the package list from a debian/control beside it.
mkdir -p "$work/src/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$name" "$name" >"$work/src/debian/control"
binaries=()
while IFS= read -r -d '' file; do
  binaries+=("-e$file")
done < <(find "$stage/usr/bin" "$stage/usr/lib" -type f \( -perm -u+x -o -name '*.so' \) -print0)
depends="$(cd "$work/src" && dpkg-shlibdeps -O "${binaries[@]}" 2>"$work/shlibdeps.log" | sed -n 's/^shlibs:Depends=//p')" || {
  cat "$work/shlibdeps.log" >&2
  exit 1
}
if [ -z "$depends" ]; then
  echo "dpkg-shlibdeps computed no dependencies" >&2
  exit 1
fi
# The program opens ICU's common library on first use instead of linking it, so dpkg-shlibdeps
# cannot see it: its dependency is the shlibs entry of the major version the build used.
icu_major="$(sed -n 's/^ICU_UC_VERSION:INTERNAL=\([0-9]*\).*/\1/p' "$build/CMakeCache.txt")"
icu_depends="$(awk -v major="$icu_major" '$1 == "libicuuc" && $2 == major { $1 = ""; $2 = ""; sub(/^ +/, ""); print; exit }' \
  /var/lib/dpkg/info/*.shlibs)"
if [ -z "$icu_major" ] || [ -z "$icu_depends" ]; then
  echo "no installed package provides libicuuc.so.${icu_major:-?}" >&2
  exit 1
fi
depends="$depends, $icu_depends"

install -d "$stage/DEBIAN"
cat >"$stage/DEBIAN/control" <<EOF
Package: $name
Version: $version
Architecture: $architecture
Maintainer: Keyfold <packages@keyfold.app>
Installed-Size: $(du -sk --exclude=DEBIAN "$stage" | cut -f1)
Depends: $depends
Section: misc
Priority: optional
Description: Private offline booking notebook
 Keyfold keeps the calendar, reservations, payments, seasonal pricing, vouchers
 and invoices of a few holiday apartments in one local SQLite file, with
 complete backups. It opens no network connection.
 .
 The same program answers an assistant plugin with one JSON request and one
 JSON answer line (keyfold --assistant).
EOF

(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"

rm -f "$package"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$package" >/dev/null
echo "$package"
