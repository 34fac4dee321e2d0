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
# uncommitted changes are not packaged. Without .git (an unpacked tarball) scripts/archived-commit
# tells which commit git archive wrote, and the orig tarball holds the tree's files as
# scripts/tree-files.sh lists them; with no commit known the version is <upstream>+nogit-1.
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
repo=$(pwd -P)

[ "$mode" != binary ] || scripts/install-deps.sh

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# --- The version, and where the sources come from.
from_git=false
if [ -e .git ]; then
  command -v git >/dev/null || die "this tree is a git checkout, and git is missing (scripts/install-deps.sh)"
  from_git=true
fi
# The changelog of what is packaged: HEAD's in git.
changelog=debian/changelog
if $from_git; then
  changelog=$work/head-changelog
  git show HEAD:debian/changelog >"$changelog"
fi
field() { dpkg-parsechangelog -l "${2:-$changelog}" -S "$1"; }
source=$(field Source)
changelog_version=$(field Version)
upstream=${changelog_version%-*}
release_tag=v$upstream
commit="" commit_time="" described=""
if $from_git; then
  commit=$(git rev-parse HEAD)
  commit_time=$(git log -1 --format=%ct HEAD)
  described=$(git describe --match 'v[0-9]*' HEAD 2>/dev/null || true)
  if git rev-parse -q --verify "refs/tags/$release_tag" >/dev/null &&
    [ "$(git cat-file -t "$release_tag")" != tag ]; then
    die "$release_tag is a lightweight tag; a release is an annotated one (git tag -a)"
  fi
else
  read -r commit commit_time described < <(grep -v '^#' scripts/archived-commit 2>/dev/null || true) || true
  case $commit in *'$Format'* | *[!0-9a-f]* | "") commit="" commit_time="" described="" ;; esac
fi

ref=HEAD # what git archive packs
case $upstream in
  *[+~]git[0-9]*.* | *[+~]nogit)
    # The tree of a snapshot's own source package: its changelog names the snapshot already.
    version=$changelog_version
    ;;
  *)
    case $described in
      "$release_tag" | "$release_tag"-[0-9]*-g*)
        if $from_git; then
          git show "$release_tag:debian/changelog" >"$work/tag-changelog"
          tag_version=$(field Version "$work/tag-changelog")
          tag_distribution=$(field Distribution "$work/tag-changelog")
          [ "${tag_version%-*}" = "$upstream" ] && [ "$tag_distribution" != UNRELEASED ] ||
            die "the tag $release_tag and its debian/changelog disagree: $tag_version ($tag_distribution)"
        fi
        ;;
    esac
    if [ "$described" = "$release_tag" ]; then
      version=$changelog_version
      ref=$release_tag
    else
      marker=+
      if [ "$(field Distribution)" = UNRELEASED ]; then
        marker="~"
      elif [ "${described%-[0-9]*-g*}" != "$release_tag" ] && [ -n "$commit" ]; then
        echo "package.sh: debian/changelog has the release $changelog_version, but there is no tag $release_tag" \
          "before this commit: a snapshot is built." >&2
      fi
      if [ -n "$commit" ]; then
        upstream=$upstream${marker}git$(date -u -d "@$commit_time" +%Y%m%d).${commit:0:7}
      else
        upstream=$upstream${marker}nogit
      fi
      version=$upstream-1
    fi
    ;;
esac
upstream=${version%-*}
if [ "$mode" = version ]; then
  echo "$version"
  exit 0
fi

# --- The source package in the scratch directory.
tree="$work/$source-$upstream"
orig="$work/${source}_$upstream.orig.tar.xz"
# One xz thread: its output then does not depend on the machine.
if $from_git; then
  [ -z "$(git status --porcelain --untracked-files=no)" ] ||
    echo "Uncommitted changes are not packaged: the package is built from $ref." >&2
  git archive --format=tar --prefix="$source-$upstream/" "$ref" -- . ':(exclude)debian' | xz -T1 >"$orig"
  tar -xJf "$orig" -C "$work"
  git archive --format=tar "$ref" debian | tar -x -C "$tree"
else
  # The tree's files as git archive would write them: sorted, one owner, the commit's time,
  # read permissions for all, and no debian/.
  mkdir "$tree"
  files=$(scripts/tree-files.sh)
  case $out/ in "$repo"/*) files=$(grep -v "^${out#"$repo"/}/" <<<"$files" || true) ;; esac
  grep -v '^debian/' <<<"$files" | tar -c --no-recursion -T - | tar -x -C "$tree"
  tar -c -C "$work" --sort=name --format=gnu --owner=0 --group=0 --numeric-owner --mode=u+w,a+rX,go-w \
    --mtime="@${commit_time:-$(field Timestamp)}" "$source-$upstream" | xz -T1 >"$orig"
  grep '^debian/' <<<"$files" | tar -c --no-recursion -T - | tar -x -C "$tree"
fi
if [ "$version" != "$(field Version "$tree/debian/changelog")" ]; then
  if [ -n "$commit" ]; then
    what="Snapshot of commit $commit${described:+ ($described)}."
  else
    what="Built from a tree without git that names no commit."
  fi
  {
    printf '%s (%s) UNRELEASED; urgency=medium\n\n  * %s\n\n -- %s  %s\n\n' "$source" "$version" "$what" \
      "$(field Maintainer)" "$(LC_ALL=C date -u -R -d "@${commit_time:-$(field Timestamp)}")"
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
