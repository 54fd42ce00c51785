#!/usr/bin/env bash
# Installs the built application into a temporary prefix and checks what a
# Linux desktop reads: the desktop entry, the AppStream metainfo, the icons,
# and that the installed program finds its bundles.
#
#   Tests/Tools/check-install.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "check-install: $*" >&2; exit 1; }
id=org.ravelsund.Ravelsund
desktop=$prefix/share/applications/$id.desktop
metainfo=$prefix/share/metainfo/$id.metainfo.xml
[ -L "$prefix/bin/ravelsund" ] || fail "bin/ravelsund is no link"
[ -x "$prefix/bin/ravelsund" ] || fail "bin/ravelsund does not lead to the program"
for bundle in Ravelsund_RavelsundCore.bundle/ravelsund.js Ravelsund_RavelsundSyntax.bundle/Queries \
              Ravelsund_RavelsundDuvadid.bundle/Icons; do
  [ -e "$prefix/lib/ravelsund/$bundle" ] || fail "$bundle missing beside the program"
done
[ -f "$prefix/share/icons/hicolor/scalable/apps/$id.svg" ] || fail "scalable icon missing"
png=$prefix/share/icons/hicolor/256x256/apps/$id.png
[ -f "$png" ] || fail "256 px icon missing"
file "$png" | grep -q "256 x 256" || fail "the PNG icon is not 256 × 256"

desktop-file-validate "$desktop" || fail "desktop-file-validate refused $desktop"
grep -qx "StartupWMClass=Ravelsund" "$desktop" || fail "StartupWMClass does not match the window"
grep -qx "MimeType=" "$desktop" || fail "the entry claims file types"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli refused $metainfo"

# The installed program runs through its link.
QT_QPA_PLATFORM=offscreen "$prefix/bin/ravelsund" --version | grep -q . || fail "the installed program does not run"
echo "check-install: ok"
