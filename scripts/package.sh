#!/usr/bin/env bash
# Builds Chromvis's Debian source package and its binary packages into OUTDIR, as Debian builds
# them: dpkg-buildpackage -us -uc in a scratch copy. OUTDIR gets the .changes and every file it
# lists: .dsc, orig and debian tarballs, the .deb and its -dbgsym package, the .buildinfo.
# Prints the path of the .changes.
#   scripts/package.sh OUTDIR
#   scripts/package.sh --clean-chroot OUTDIR   the binaries as a buildd builds them (below)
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
#
# --clean-chroot: debootstraps a Debian 12 minbase chroot from the mirror of this machine's APT
# sources (cached under ${CHROMVIS_CHROOT_CACHE:-~/.cache/chromvis}), installs build-essential,
# fakeroot and the build dependencies of the .dsc, and builds the binaries there with
# dpkg-buildpackage -b as an unprivileged user without network, in PID and mount namespaces of
# their own: nothing started there outlives the build, no mount of /proc or /dev stays. OUTDIR
# then also holds the build log, chromvis_<version>_<arch>.build. Needs root.
set -euo pipefail
usage() { echo "Usage: $0 [--clean-chroot | --source] OUTDIR | $0 --version" >&2; exit 2; }
die() { echo "package.sh: $*" >&2; exit 1; }
mode=binary
case "${1:-}" in
  --clean-chroot | --source) mode=${1#--}; shift ;;
  --version) mode=version; shift; [ $# -eq 0 ] || usage ;;
esac
if [ "$mode" != version ]; then
  [ $# -eq 1 ] || usage
  mkdir -p "$1"
  out=$(realpath "$1")
fi
cd "$(dirname "$0")/.."
repo=$(pwd -P)

case $mode in
  binary) scripts/install-deps.sh ;;
  clean-chroot)
    [ "$(id -u)" -eq 0 ] || die "--clean-chroot needs root (debootstrap, chroot, namespaces)"
    scripts/install-deps.sh --package-checks
    ;;
esac

work=$(mktemp -d)
root=""
cleanup() {
  [ -z "$root" ] || end_chroot
  rm -rf --one-file-system "$work"
}
interrupted=false
trap cleanup EXIT
trap 'interrupted=true; exit 130' INT
trap 'interrupted=true; exit 143' TERM HUP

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
    # A changelog line holds at most 80 characters: the description goes on a line of its own.
    what="Snapshot of commit $commit${described:+,$'\n'    $described}."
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

# --- The clean chroot.
suite=bookworm
# "deb URI SUITE main" for each of this machine's APT sources of the suite, its updates and its
# security updates (one-line and deb822 files).
apt_sources() {
  local file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] && awk '$1 == "deb" { sub(/\[[^]]*\]/, ""); $0 = $0; print $2, $3 }' "$file"
  done
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] && awk '
      function flush(  n, m, i, j, u, s) {
        if (types ~ /(^| )deb( |$)/ && enabled != "no") {
          n = split(uris, u, " "); m = split(suites, s, " ")
          for (i = 1; i <= n; i++) for (j = 1; j <= m; j++) print u[i], s[j]
        }
        types = uris = suites = enabled = ""
      }
      /^[ \t]*#/ { next }
      /^[ \t]*$/ { flush(); next }
      {
        key = tolower($1); sub(/:$/, "", key); $1 = ""; sub(/^ +/, "")
        if (key == "types") types = $0
        else if (key == "uris") uris = $0
        else if (key == "suites") suites = $0
        else if (key == "enabled") enabled = $0
      }
      END { flush() }' "$file"
  done
}
# Runs a command in mount and PID namespaces of its own: when it ends, or is killed, the kernel
# ends whatever it left running, and its mounts go with the namespace. In the background, so
# that a signal to this script ends it at once (cleanup, end_chroot).
isolated_pid=""
isolated() {
  local status=0
  unshare --mount --propagation private --pid --fork --kill-child "$@" &
  isolated_pid=$!
  wait "$isolated_pid" || status=$?
  isolated_pid=""
  return "$status"
}
# Runs a command in the chroot, isolated, with /proc, /dev and a /dev/shm of its own (--offline:
# and a network namespace with loopback alone, as a buildd builds).
in_chroot() {
  local net=()
  [ "$1" != --offline ] || { net=(--net); shift; }
  isolated "${net[@]}" -- bash -c '
    set -e
    root=$1; shift
    mount -t proc proc "$root/proc"
    mount --bind /dev "$root/dev"
    mount --bind /dev/pts "$root/dev/pts"
    mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$root/dev/shm"
    ip link set lo up 2>/dev/null || true
    status=0
    chroot "$root" "$@" || status=$?
    exit "$status"' in_chroot "$root" "$@"
}
# After the chroot's last command, or when this script is interrupted: ends what still runs
# there and unmounts what is still mounted. After a build that ended by itself either would be a
# fault of the namespaces above: reported, and the build fails.
end_chroot() {
  local proc pids mounts tries=0
  [ -z "$isolated_pid" ] || kill -KILL "$isolated_pid" 2>/dev/null || true
  while :; do
    pids=()
    for proc in /proc/[0-9]*; do
      [ "$(readlink "$proc/root" 2>/dev/null)" != "$root" ] || pids+=("${proc#/proc/}")
    done
    [ ${#pids[@]} -gt 0 ] || break
    if [ $tries -eq 0 ] && ! $interrupted; then
      echo "package.sh: still running in the chroot, ended now:" >&2
      ps -o pid,args -p "${pids[@]}" >&2 || true
      chroot_clean=false
    fi
    kill -KILL "${pids[@]}" 2>/dev/null || true
    [ $((tries += 1)) -lt 50 ] || die "processes in $root do not end"
    sleep 0.2
  done
  mounts=$(findmnt -rn -o TARGET | grep -F "$root/" | sort -r || true)
  if [ -n "$mounts" ]; then
    $interrupted || { echo "package.sh: still mounted in the chroot, unmounted now:" $mounts >&2; chroot_clean=false; }
    while read -r mount; do umount "$mount" 2>/dev/null || umount -l "$mount"; done <<<"$mounts"
  fi
  root=""
}
clean_chroot_build() {
  local sources mirror cache key profiles=() log status=0 tee_fd tee_pid
  sources=$(apt_sources | awk -v suite=$suite '$2 == suite || $2 == suite "-updates" || $2 == suite "-security" {
    print "deb", $1, $2, "main" }' | sort -u)
  mirror=$(awk -v suite=$suite '$3 == suite { print $2; exit }' <<<"$sources")
  [ -n "$mirror" ] || die "no APT source of $suite on this machine to take the mirror from"
  key=$(sha256sum <<<"$sources" | cut -c1-12)
  cache="${CHROMVIS_CHROOT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/chromvis}/$suite-minbase-$arch-$key.tar"
  root="$work/chroot"
  chroot_clean=true
  mkdir "$root"
  if [ -f "$cache" ]; then
    echo "The chroot from $cache"
    tar -x -C "$root" -f "$cache"
  else
    echo "Debootstrapping $suite (minbase) from $mirror into $cache"
    isolated -- debootstrap --variant=minbase --arch="$arch" --include=build-essential,fakeroot "$suite" "$root" "$mirror"
    printf '%s\n' "$sources" >"$root/etc/apt/sources.list"
    # As on a buildd: no recommended packages, no daemons started by package scripts.
    printf 'APT::Install-Recommends "false";\nAcquire::Languages "none";\n' >"$root/etc/apt/apt.conf.d/90buildd"
    printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
    chmod 755 "$root/usr/sbin/policy-rc.d"
    chroot "$root" useradd --system --no-create-home --home-dir /nonexistent --shell /bin/sh builder
    chroot "$root" apt-get clean
    rm -rf "$root"/var/lib/apt/lists/*
    mkdir -p "$(dirname "$cache")"
    tar -c -C "$root" -f "$cache.part" . && mv "$cache.part" "$cache"
  fi
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  mkdir "$root/build"
  (cd "$work" && cp "$dsc" $(listed "$dsc") "$root/build/")
  # apt takes the profiles comma-separated.
  [ -z "${DEB_BUILD_PROFILES:-}" ] || profiles=(-P "$(tr -s ' ' , <<<"$DEB_BUILD_PROFILES")")
  in_chroot /bin/sh -c 'export DEBIAN_FRONTEND=noninteractive; apt-get update -qq && apt-get dist-upgrade -y -qq &&
    apt-get build-dep -y -qq "$@" /build/'"$dsc" sh "${profiles[@]}"
  chroot "$root" chown -R builder: /build
  log="$work/${source}_${version}_$arch.build"
  exec {tee_fd}> >(tee "$log")
  tee_pid=$!
  in_chroot --offline /usr/sbin/runuser -u builder -- /usr/bin/env -i PATH=/usr/bin:/bin LC_ALL=C.UTF-8 \
    HOME=/nonexistent DEB_BUILD_OPTIONS="$DEB_BUILD_OPTIONS" ${DEB_BUILD_PROFILES:+DEB_BUILD_PROFILES="$DEB_BUILD_PROFILES"} \
    /bin/sh -c "cd /build && dpkg-source -x $dsc src >/dev/null && cd src && dpkg-buildpackage -us -uc -b" \
    >&$tee_fd 2>&1 || status=$?
  exec {tee_fd}>&-
  wait "$tee_pid"
  local build="$root/build"
  end_chroot
  $chroot_clean || die "the chroot was not left clean (above)"
  [ "$status" -eq 0 ] || { cp "$log" "$out/"; die "the build in the chroot failed (log: $out/${log##*/})"; }
  (cd "$build" && cp "$changes" $(listed "$changes") "$out/")
  (cd "$work" && cp "$dsc" $(listed "$dsc") "$out/")
  cp "$log" "$out/"
}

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
  clean-chroot)
    (cd "$work" && dpkg-source -b "$source-$upstream" >/dev/null)
    clean_chroot_build
    echo "$out/$changes"
    ;;
esac
