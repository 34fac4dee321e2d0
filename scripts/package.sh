#!/usr/bin/env bash
# Builds Chromvis's Debian source package and its binary packages into OUTDIR, as Debian builds
# them: the upstream tarball is `git archive` of HEAD without debian/ (so commit first), the
# version comes from debian/changelog, and dpkg-buildpackage -us -uc builds in a scratch copy.
# OUTDIR gets the .changes and every file it lists: .dsc, orig and debian tarballs, the .deb and
# its -dbgsym package, the .buildinfo. Prints the path of the .changes.
#   scripts/package.sh OUTDIR
# DEB_BUILD_OPTIONS and DEB_BUILD_PROFILES pass through (nocheck: no tests); without a parallel=
# in DEB_BUILD_OPTIONS the build takes as many jobs as there are CPUs, at most 8.
set -euo pipefail
[ $# -eq 1 ] || { echo "Usage: $0 OUTDIR" >&2; exit 2; }
mkdir -p "$1"
out=$(realpath "$1")
cd "$(dirname "$0")/.."

scripts/install-deps.sh

[ -z "$(git status --porcelain --untracked-files=no)" ] \
  || echo "Uncommitted changes are not packaged: the package is built from HEAD." >&2

version=$(dpkg-parsechangelog -S Version)
upstream=${version%-*}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree="$work/chromvis-$upstream"
# One xz thread: its output then does not depend on the machine.
git archive --format=tar --prefix="chromvis-$upstream/" HEAD -- . ':(exclude)debian' \
  | xz -T1 >"$work/chromvis_$upstream.orig.tar.xz"
mkdir "$tree"
tar -xJf "$work/chromvis_$upstream.orig.tar.xz" -C "$work"
git archive --format=tar HEAD debian | tar -x -C "$tree"

case " ${DEB_BUILD_OPTIONS:-} " in
  *" parallel="*) ;;
  *) jobs=$(nproc); export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:+$DEB_BUILD_OPTIONS }parallel=$((jobs < 8 ? jobs : 8))" ;;
esac
(cd "$tree" && dpkg-buildpackage -us -uc)

changes="chromvis_${version}_$(dpkg --print-architecture).changes"
files=("$changes")
while read -r _ _ _ _ name; do files+=("$name"); done \
  < <(sed -n '/^Files:/,/^[^ ]/s/^ //p' "$work/$changes")
(cd "$work" && cp "${files[@]}" "$out/")
echo "$out/$changes"
