#!/usr/bin/env bash
# Installs the build into a temporary prefix (and into a DESTDIR staging folder) and checks
# that every file is there and that the standard validators accept the launcher, the
# metadata and the file type:  check_install.sh BUILD_DIR MIME_TYPE_CHECK ID
set -euo pipefail
build=$1
mime_check=$2
id=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
files=(
  bin/tesselo
  bin/tesselo-cli
  "share/applications/$id.desktop"
  "share/applications/$id.Open.desktop"
  "share/mime/packages/$id.xml"
  "share/icons/hicolor/scalable/apps/$id.svg"
  "share/icons/hicolor/48x48/apps/$id.png"
  "share/icons/hicolor/256x256/apps/$id.png"
  "share/metainfo/$id.metainfo.xml"
  share/man/man1/tesselo.1
  share/man/man1/tesselo-cli.1
)
for f in "${files[@]}"; do
  [ -s "$prefix/$f" ] || { echo "install: $f is missing" >&2; exit 1; }
done
[ -x "$prefix/bin/tesselo" ] && [ -x "$prefix/bin/tesselo-cli" ]
file "$prefix/share/icons/hicolor/48x48/apps/$id.png" | grep -q "48 x 48"
file "$prefix/share/icons/hicolor/256x256/apps/$id.png" | grep -q "256 x 256"

for launcher in "$id" "$id.Open"; do
  # Any hint (two main categories, say) fails the check as an error would.
  hints=$(desktop-file-validate "$prefix/share/applications/$launcher.desktop" 2>&1)
  [ -z "$hints" ] || { echo "install: $launcher.desktop: $hints" >&2; exit 1; }
done
grep -q '^Exec=tesselo-cli open %f$' "$prefix/share/applications/$id.Open.desktop"
grep -q '^NoDisplay=true$' "$prefix/share/applications/$id.Open.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" >/dev/null
for page in tesselo tesselo-cli; do
  # groff's warnings (bad requests, lines it cannot fit) go to standard error.
  problems=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$page.1" 2>&1 >/dev/null)
  [ -z "$problems" ] || { echo "install: $page.1: $problems" >&2; exit 1; }
done

update-mime-database "$prefix/share/mime"
XDG_DATA_DIRS="$prefix/share" "$mime_check" "x.idx" application/x-idx
XDG_DATA_DIRS="$prefix/share" "$mime_check" "t10k-images-idx3-ubyte" application/x-idx-ubyte
XDG_DATA_DIRS="$prefix/share" "$mime_check" "t10k-images-idx3-ubyte.gz" application/x-idx-ubyte
XDG_DATA_DIRS="$prefix/share" "$mime_check" "train-images-idx3-ubyte.xz" application/x-idx-ubyte
XDG_DATA_DIRS="$prefix/share" "$mime_check" "t10k-labels-idx1-ubyte.gz" "!application/x-idx-ubyte"

stage="$work/stage"
DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
[ -x "$stage/usr/bin/tesselo" ] && [ -s "$stage/usr/share/applications/$id.desktop" ]
echo "install: every file is there and the validators accept them"
