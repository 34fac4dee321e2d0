#!/usr/bin/env bash
# appstreamcli validate --strict (or validate-tree --strict), with one allowance for Debian 12's
# validator: AppStream 0.16 predates the <developer> element of AppStream 1.0 and reports it as
# an unknown tag. With a validator older than 1.0, exactly that finding is let through and the
# element is checked here instead (an id and a name); a newer validator gets no allowance.
# Usage: validate_metainfo.sh validate <metainfo file> | validate-tree <installed prefix>
set -euo pipefail
# The validator's words are read below: in English, whatever the caller's locale.
export LC_ALL=C.UTF-8 LANGUAGE=
mode=$1 path=$2
status=0
out=$(appstreamcli "$mode" --no-net --strict "$path" 2>&1) || status=$?
echo "$out"
[ "$status" -eq 0 ] && exit 0

version=$(appstreamcli --version | sed -n 's/^AppStream version: *//p')
dpkg --compare-versions "$version" lt 1.0 || exit "$status"
# Errors, warnings and infos fail --strict; pedantic notes do not.
findings=$(grep -E '^ *[EWI]: ' <<<"$out" || true)
[ -n "$findings" ] && ! grep -Ev '^ *I: [^ ]+: unknown-tag developer$' <<<"$findings" >/dev/null || exit "$status"

if [ "$mode" = validate-tree ]; then files=("$path"/share/metainfo/*.xml); else files=("$path"); fi
python3 - "${files[@]}" <<'PY'
import sys
import xml.etree.ElementTree as ET

for path in sys.argv[1:]:
    developers = ET.parse(path).getroot().findall("developer")
    names = [d.findall("name") for d in developers]
    if len(developers) != 1 or not developers[0].get("id") or len(names[0]) != 1 or not (names[0][0].text or "").strip():
        sys.exit(f"{path}: expected one <developer id=\"…\"> with one <name>")
PY
echo "(AppStream $version does not know <developer> yet; it has an id and a name.)"
