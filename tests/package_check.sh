#!/usr/bin/env bash
# The Debian package as a distribution checks it: CPack makes it from the build folder BUILD
# into a temporary folder, lintian must find no error and no warning in it (its output is printed
# in full, with the tags of lower levels), and it must carry no copy of a system font and a manual
# page for every program it installs.
#   tests/package_check.sh BUILD
# Exit codes: 0 clean, 1 a finding, 77 lintian is not installed (CTest counts that as skipped).
set -euo pipefail

build=${1:?usage: tests/package_check.sh BUILD}
command -v lintian >/dev/null || { echo "package_check: lintian is not installed" >&2; exit 77; }

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log" >&2; exit 1; }
deb=$(ls "$out"/tavrix_*.deb)

status=0
echo "== lintian $(basename "$deb")"
lintian --info --pedantic --fail-on error,warning "$deb" || status=1

listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
if grep -E '\.(ttf|otf)$' <<<"$listing"; then
  echo "package_check: the package carries font files; they come from fonts-dejavu-core" >&2
  status=1
fi
for program in $(grep -E '^\./usr/bin/.' <<<"$listing"); do
  name=$(basename "$program")
  grep -qx "./usr/share/man/man1/$name.1.gz" <<<"$listing" ||
    { echo "package_check: $name has no manual page" >&2; status=1; }
done
exit $status
