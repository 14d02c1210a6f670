#!/usr/bin/env bash
# Builds the Debian package of the player the Debian way (dpkg-buildpackage with the debian/
# folder) and checks it with lintian. Installs, from Debian's packages, the packaging tools and
# the build dependencies that debian/control names, if missing. The source tree is copied into
# build-package/brisvane-<version>/ and built there, so that dpkg-buildpackage leaves its
# results in build-package/ rather than beside the repository:
#
#   build-package/brisvane_<version>_amd64.deb         the package
#   build-package/brisvane-dbgsym_<version>_amd64.deb  its debugging symbols
#   build-package/brisvane_<version>_amd64.changes     the upload description, with .buildinfo
#
# Fails when the build fails, or when lintian reports an error or a warning (its information
# and pedantic notes are shown, and do not fail). Usage: scripts/package.sh
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build-package"

missing_packages() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}

export DEBIAN_FRONTEND=noninteractive
tools=(dpkg-dev debhelper fakeroot lintian appstream man-db)
mapfile -t missing < <(missing_packages "${tools[@]}")
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing the packaging tools: ${missing[*]}"
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if ! (cd "$root" && dpkg-checkbuilddeps >/dev/null 2>&1); then
  echo "Installing the build dependencies of debian/control"
  apt-get update -qq
  apt-get build-dep -y -qq --no-install-recommends "$root"
fi

# The package's version comes from debian/changelog; its upstream part must be the version the
# build gives the program.
version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
upstream=${version%-*}
project_version=$(sed -n 's/^project(brisvane VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
if [ "$upstream" != "$project_version" ]; then
  echo "debian/changelog is at $version, but CMakeLists.txt at $project_version" >&2
  exit 1
fi
arch=$(dpkg --print-architecture)

# A clean copy of the tree: no build folders, no repository metadata.
tree="$out/brisvane-$upstream"
rm -rf "$out"
mkdir -p "$tree"
shopt -s dotglob nullglob
for entry in "$root"/*; do
  case $(basename "$entry") in
    build* | .git | .cache) continue ;;
  esac
  cp -a "$entry" "$tree/"
done
shopt -u dotglob nullglob

echo "== Building brisvane $version in $tree"
(cd "$tree" && dpkg-buildpackage -b -us -uc -Jauto)

changes="$out/brisvane_${version}_${arch}.changes"
deb="$out/brisvane_${version}_${arch}.deb"
echo "== lintian $(basename "$changes")"
lintian --display-info --pedantic --fail-on error,warning "$changes"
echo "The package: $deb"
