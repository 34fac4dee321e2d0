#!/usr/bin/env bash
# Builds Chromvis's Debian source package and its binary packages into OUTDIR, as Debian builds
# them: dpkg-buildpackage -us -uc in a scratch copy. OUTDIR gets the .changes and every file it
# lists: .dsc, orig and debian tarballs, the .deb and its -dbgsym package, the .buildinfo.
# Prints the path of the .changes.
#   scripts/package.sh OUTDIR
#   scripts/package.sh --source OUTDIR         only the source package; prints the .dsc's path
#   scripts/package.sh --version               only the version it would build
# DEB_BUILD_OPTIONS and DEB_BUILD_PROFILES pass through (nocheck: no tests); without a parallel=
# in DEB_BUILD_OPTIONS the build takes as many jobs as there are CPUs, at most 8.
#
# Which version: a release is the annotated tag v<upstream version of debian/changelog>. At that
# tag the orig tarball is `git archive` of the tag without debian/: the same bytes every time.
# Any other commit builds as a snapshot, <upstream>+git<commit date>.<commit>-1, with an entry
# of its own in the scratch copy's debian/changelog (~git instead of +git when that changelog's
# entry is UNRELEASED, a version still to come). The orig tarball is then `git archive` of HEAD:
# uncommitted changes are not packaged.
set -euo pipefail
usage() { echo "Usage: $0 [--source] OUTDIR | $0 --version" >&2; exit 2; }
die() { echo "package.sh: $*" >&2; exit 1; }
mode=binary
case "${1:-}" in
  --source) mode=source; shift ;;
  --version) mode=version; shift; [ $# -eq 0 ] || usage ;;
esac
if [ "$mode" != version ]; then
  [ $# -eq 1 ] || usage
  mkdir -p "$1"
  out=$(realpath "$1")
fi
cd "$(dirname "$0")/.."

[ "$mode" != binary ] || scripts/install-deps.sh
command -v git >/dev/null || die "git is missing (scripts/install-deps.sh)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# --- The version, and which commit is packaged. The changelog is HEAD's.
changelog=$work/head-changelog
git show HEAD:debian/changelog >"$changelog"
field() { dpkg-parsechangelog -l "${2:-$changelog}" -S "$1"; }
source=$(field Source)
changelog_version=$(field Version)
upstream=${changelog_version%-*}
release_tag=v$upstream
commit=$(git rev-parse HEAD)
commit_time=$(git log -1 --format=%ct HEAD)
described=$(git describe --match 'v[0-9]*' HEAD 2>/dev/null || true)
if git rev-parse -q --verify "refs/tags/$release_tag" >/dev/null &&
  [ "$(git cat-file -t "$release_tag")" != tag ]; then
  die "$release_tag is a lightweight tag; a release is an annotated one (git tag -a)"
fi
case $described in
  "$release_tag" | "$release_tag"-[0-9]*-g*)
    git show "$release_tag:debian/changelog" >"$work/tag-changelog"
    tag_version=$(field Version "$work/tag-changelog")
    tag_distribution=$(field Distribution "$work/tag-changelog")
    [ "${tag_version%-*}" = "$upstream" ] && [ "$tag_distribution" != UNRELEASED ] ||
      die "the tag $release_tag and its debian/changelog disagree: $tag_version ($tag_distribution)"
    ;;
esac
ref=HEAD # what git archive packs
if [ "$described" = "$release_tag" ]; then
  version=$changelog_version
  ref=$release_tag
else
  marker=+
  if [ "$(field Distribution)" = UNRELEASED ]; then
    marker="~"
  elif [ "${described%-[0-9]*-g*}" != "$release_tag" ]; then
    echo "package.sh: debian/changelog has the release $changelog_version, but there is no tag $release_tag" \
      "before this commit: a snapshot is built." >&2
  fi
  upstream=$upstream${marker}git$(date -u -d "@$commit_time" +%Y%m%d).${commit:0:7}
  version=$upstream-1
fi
if [ "$mode" = version ]; then
  echo "$version"
  exit 0
fi

# --- The source package in the scratch directory.
tree="$work/$source-$upstream"
orig="$work/${source}_$upstream.orig.tar.xz"
[ -z "$(git status --porcelain --untracked-files=no)" ] ||
  echo "Uncommitted changes are not packaged: the package is built from $ref." >&2
# One xz thread: its output then does not depend on the machine.
git archive --format=tar --prefix="$source-$upstream/" "$ref" -- . ':(exclude)debian' | xz -T1 >"$orig"
tar -xJf "$orig" -C "$work"
git archive --format=tar "$ref" debian | tar -x -C "$tree"
if [ "$version" != "$changelog_version" ]; then
  {
    printf '%s (%s) UNRELEASED; urgency=medium\n\n  * %s\n\n -- %s  %s\n\n' "$source" "$version" \
      "Snapshot of commit $commit${described:+ ($described)}." \
      "$(field Maintainer)" "$(LC_ALL=C date -u -R -d "@$commit_time")"
    cat "$tree/debian/changelog"
  } >"$work/changelog"
  mv "$work/changelog" "$tree/debian/changelog"
fi

case " ${DEB_BUILD_OPTIONS:-} " in
  *" parallel="*) ;;
  *) jobs=$(nproc); export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:+$DEB_BUILD_OPTIONS }parallel=$((jobs < 8 ? jobs : 8))" ;;
esac
arch=$(dpkg --print-architecture)
changes="${source}_${version}_$arch.changes"
dsc="${source}_$version.dsc"
# The files that a .changes or .dsc lists.
listed() { sed -n '/^Files:/,/^[^ ]/s/^ //p' "$1" | awk '{ print $NF }'; }

case $mode in
  source)
    (cd "$work" && dpkg-source -b "$source-$upstream" >/dev/null && cp "$dsc" $(listed "$dsc") "$out/")
    echo "$out/$dsc"
    ;;
  binary)
    (cd "$tree" && dpkg-buildpackage -us -uc)
    (cd "$work" && cp "$changes" $(listed "$changes") "$out/")
    echo "$out/$changes"
    ;;
esac
