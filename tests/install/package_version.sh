#!/usr/bin/env bash
# Which version scripts/package.sh builds, and from what, in a scratch repository of the
# packaging files: a snapshot without a tag (~git while debian/changelog is UNRELEASED), the
# release at its annotated tag, with the same version and orig tarball from a dirty tree and at
# a later checkout, a snapshot past the tag with its own changelog entry; then the trees without
# .git: git archive of the snapshot and of the release (the same versions), a plain copy
# (+nogit), the snapshot's own source package, and an orig tarball of the tree's files alone
# that umask and file times do not change. Lightweight tags and a tag that debian/changelog
# contradicts fail.
set -euo pipefail
repo=$(realpath "$(dirname "$0")/../..")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
export GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1 GIT_AUTHOR_NAME=T GIT_COMMITTER_NAME=T \
  GIT_AUTHOR_EMAIL=t@example.invalid GIT_COMMITTER_EMAIL=t@example.invalid
fx="$work/fixture"
mkdir -p "$fx/scripts" "$fx/src"
cp -r "$repo/debian" "$repo/.gitattributes" "$repo/.gitignore" "$fx/"
cp "$repo/scripts/package.sh" "$repo/scripts/tree-files.sh" "$fx/scripts/"
# In a tarball git archive has filled in the commit already: the line as it is in git then.
grep -q '^\$Format:' "$repo/scripts/archived-commit" && cp "$repo/scripts/archived-commit" "$fx/scripts/" ||
  echo '$Format:%H %ct %(describe:match=v[0-9]*)$' >"$fx/scripts/archived-commit"
echo one >"$fx/src/file"
git -C "$fx" init -q -b main

changelog() { # VERSION DISTRIBUTION
  printf 'chromvis (%s) %s; urgency=medium\n\n  * An entry.\n\n -- T <t@example.invalid>  Sun, 01 Nov 2026 10:00:00 +0000\n' \
    "$1" "$2" >"$fx/debian/changelog"
}
commit() { # DATE: commits everything at that author and committer date
  git -C "$fx" add -A && GIT_AUTHOR_DATE=$1 GIT_COMMITTER_DATE=$1 git -C "$fx" commit -q -m "at $1"
}
head7() { git -C "$fx" rev-parse HEAD | cut -c1-7; }
expect_version() { # WHAT EXPECTED [TREE]
  local got
  got=$("${3:-$fx}/scripts/package.sh" --version 2>"$work/stderr") || { cat "$work/stderr"; fail "$1: --version failed"; }
  [ "$got" = "$2" ] || { cat "$work/stderr"; fail "$1: version $got, expected $2"; }
}
source_package() { # TREE OUTDIR: the .dsc's path
  "$1/scripts/package.sh" --source "$2" 2>"$work/stderr" || { cat "$work/stderr"; fail "--source in $1 failed"; }
}
orig_of() { sed -n '/^Files:/,/^[^ ]/s/^ .* \(.*\.orig\.tar\.xz\)$/\1/p' "$1"; }
debian_changelog() { tar -xJOf "${1%.dsc}.debian.tar.xz" debian/changelog; }
expect_fails() { # WHAT MESSAGE-PART
  if "$fx/scripts/package.sh" --version >/dev/null 2>"$work/stderr"; then fail "$1: --version passed"; fi
  grep -q "$2" "$work/stderr" || { cat "$work/stderr"; fail "$1: no \"$2\" in the message"; }
}

# No tag at all. The commit's date is UTC's: 2 March there.
changelog 1.1-1 unstable
commit 2026-11-01T23:30:00-0300
expect_version "no tag" "1.1+git20261102.$(head7)-1"
grep -q "no tag v1.1" "$work/stderr" || fail "no tag: no word of the missing tag"
changelog 1.1-1 UNRELEASED
commit 2026-11-03T10:00:00+0000
expect_version "no tag, UNRELEASED" "1.1~git20261103.$(head7)-1"

# The release.
changelog 1.1-1 unstable
commit 2026-11-04T10:00:00+0000
git -C "$fx" tag -a v1.1 -m "Chromvis 1.1"
expect_version "at the tag" 1.1-1
dsc=$(source_package "$fx" "$work/release")
[ "$(basename "$dsc")" = chromvis_1.1-1.dsc ] || fail "at the tag: $dsc"
release_orig=$(orig_of "$dsc")
[ "$release_orig" = chromvis_1.1.orig.tar.xz ] || fail "at the tag: orig tarball $release_orig"
release_sum=$(sha256sum <"$work/release/$release_orig")
diff <(git -C "$fx" ls-tree -r --name-only v1.1 | grep -v '^debian/' | sed 's,^,chromvis-1.1/,') \
  <(tar -tJf "$work/release/$release_orig" | grep -v '/$') || fail "at the tag: the orig tarball holds other files (above)"
[ "$(debian_changelog "$dsc" | grep -c '^chromvis (')" -eq 1 ] || fail "at the tag: a changelog entry was added"
echo uncommitted >>"$fx/src/file"
changelog 9.9-1 unstable
expect_version "at the tag, uncommitted changes" 1.1-1
sleep 1
source_package "$fx" "$work/dirty" >/dev/null
[ "$(sha256sum <"$work/dirty/$release_orig")" = "$release_sum" ] || fail "at the tag: another orig tarball from a dirty tree"
git -C "$fx" checkout -q -- src/file debian/changelog

# Past the tag.
echo two >"$fx/src/file"
commit 2026-11-05T12:00:00+0000
snapshot=1.1+git20261105.$(head7)
expect_version "past the tag" "$snapshot-1"
dsc=$(source_package "$fx" "$work/snapshot")
[ "$(orig_of "$dsc")" = "chromvis_$snapshot.orig.tar.xz" ] || fail "past the tag: orig tarball $(orig_of "$dsc")"
debian_changelog "$dsc" >"$work/changelog"
head -n 1 "$work/changelog" | grep -qxF "chromvis ($snapshot-1) UNRELEASED; urgency=medium" ||
  fail "past the tag: the changelog begins $(head -n 1 "$work/changelog")"
grep -qxF "  * Snapshot of commit $(git -C "$fx" rev-parse HEAD)," "$work/changelog" || fail "past the tag: the entry names no commit"
grep -qx "    v1\.1-1-g[0-9a-f]*\." "$work/changelog" || fail "past the tag: the entry does not describe the commit from the tag"
! grep -q '.\{81\}' "$work/changelog" || fail "past the tag: a changelog line is longer than 80 characters"
grep -qxF "chromvis (1.1-1) unstable; urgency=medium" "$work/changelog" || fail "past the tag: the release's entry is gone"
[ "$(dpkg-parsechangelog -l "$fx/debian/changelog" -S Version)" = 1.1-1 ] || fail "past the tag: the tree's changelog was changed"
git -C "$fx" checkout -q v1.1
source_package "$fx" "$work/later" >/dev/null
[ "$(sha256sum <"$work/later/$release_orig")" = "$release_sum" ] || fail "the tag checked out later: another orig tarball"
git -C "$fx" checkout -q main

# Trees without .git.
mkdir "$work/archive" "$work/release-archive" "$work/copy"
git -C "$fx" archive HEAD | tar -x -C "$work/archive"
expect_version "git archive past the tag" "$snapshot-1" "$work/archive"
git -C "$fx" archive v1.1 | tar -x -C "$work/release-archive"
expect_version "git archive of the tag" 1.1-1 "$work/release-archive"
(cd "$fx" && tar -c --exclude=.git .) | tar -x -C "$work/copy"
expect_version "a copy without .git" 1.1+nogit-1 "$work/copy"
# Build trees, byte code, an editor's file and the output directory (the last run's too) stay
# out of the orig tarball.
tree=$work/archive
mkdir -p "$tree/build/x" "$tree/build-asan" "$tree/out" "$tree/scripts/__pycache__"
touch "$tree/build/x/a.o" "$tree/build-asan/b.o" "$tree/out/c" "$tree/scripts/__pycache__/d.pyc" "$tree/src/.file.swp"
dsc=$(source_package "$tree" "$tree/packages")
diff <(git -C "$fx" ls-tree -r --name-only HEAD | grep -v '^debian/' | sed "s,^,chromvis-$snapshot/,") \
  <(tar -tJf "$tree/packages/$(orig_of "$dsc")" | grep -v '/$') || fail "git archive: the orig tarball holds other files (above)"
first_sum=$(sha256sum <"$tree/packages/$(orig_of "$dsc")")
touch -d 2001-01-01 "$tree/src/file"
chmod 600 "$tree/src/file"
(umask 077 && source_package "$tree" "$tree/packages") >/dev/null
[ "$(sha256sum <"$tree/packages/$(orig_of "$dsc")")" = "$first_sum" ] ||
  fail "git archive: file times, modes or the last output changed the orig tarball"
# The snapshot's own source package names itself.
dpkg-source -x "$work/snapshot/chromvis_$snapshot-1.dsc" "$work/unpacked" >"$work/stderr" 2>&1 ||
  { cat "$work/stderr"; fail "dpkg-source -x of the snapshot failed"; }
expect_version "the snapshot's source package" "$snapshot-1" "$work/unpacked"
dsc=$(source_package "$work/unpacked" "$work/repacked")
[ "$(debian_changelog "$dsc" | grep -c '^chromvis (')" -eq 2 ] || fail "the snapshot's source package: another entry"

# Tags that are no release.
changelog 1.2-1 unstable
commit 2026-11-06T12:00:00+0000
git -C "$fx" tag v1.2
expect_fails "a lightweight tag" "lightweight"
git -C "$fx" tag -d v1.2 >/dev/null
git -C "$fx" tag -a v1.2 -m "Chromvis 1.2" HEAD~1
expect_fails "a tag whose changelog has 1.1-1" "disagree"
echo "PASS: release, snapshots and trees without git build the versions and tarballs named"
