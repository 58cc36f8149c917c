#!/bin/sh
# Quorvel's update installer. The application writes this script out whole before every
# installation, starts it with eight arguments and quits:
#   1 process id of the running application    2 the downloaded archive (zip)
#   3 the app root to replace                   4 the archive's expected SHA-256, or "-"
#   5 a program to start instead of the app, or "-"
#   6 the update key id the application checked the build's signature with, or "-"
#   7 the offered build number                  8 seconds to wait for the new build's start
# It waits for the application to exit, checks and unpacks the archive, swaps the new app
# root in beside the old one, starts it and keeps the previous build until the new one
# writes its start marker. It reports only through "update.result" and "update.log".

trap '' HUP INT

argc=$#
pid=$1
archive=$2
target=$3
digest=$4
relaunch=$5
team=$6
build=$7
wait_s=$8

[ "$digest" = "-" ] && digest=""
[ "$relaunch" = "-" ] && relaunch=""
[ "$team" = "-" ] && team=""

case "$build" in
    ''|*[!0-9]*) build=0 ;;
esac
case "$wait_s" in
    ''|*[!0-9]*) wait_s=120 ;;
esac
[ "$wait_s" -lt 1 ] && wait_s=1

# The log folder, resolved as the application resolves it.
if [ -n "$QUORVEL_LOG_DIR" ]; then
    logdir=$QUORVEL_LOG_DIR
else
    logdir="$HOME/.local/state/Quorvel/logs"
fi
mkdir -p "$logdir"
exec >>"$logdir/update.log" 2>&1

result_file="$logdir/update.result"
marker="$logdir/update.started"
staging=""

echo "== $(date) install $archive -> $target (build $build)"
rm -f "$result_file"

write_result() {
    printf '%s\n%s\n%s\n' "$1" "$build" "$2" >"$result_file"
}

launch() {
    if [ -n "$relaunch" ]; then
        program=$relaunch
    else
        program="$target/bin/Quorvel"
    fi
    if command -v setsid >/dev/null 2>&1; then
        setsid "$program" </dev/null >/dev/null 2>&1 &
    else
        nohup "$program" </dev/null >/dev/null 2>&1 &
    fi
}

# refuse <reason> [noreopen]
refuse() {
    echo "refused: $1"
    write_result failed "$1"
    [ -n "$staging" ] && rm -rf "$staging"
    [ "$2" = "noreopen" ] || launch
    exit 1
}

# True while a copy of the app runs from the target (its command line or its executable
# under "<target>/bin/", the physical path too); the engine's plug-in scanner children
# and this script do not count. A handful of processes per look, whatever runs.
app_running() {
    physical=$(cd "$target" 2>/dev/null && pwd -P)
    for place in "$target/bin/" ${physical:+"$physical/bin/"}; do
        for proc in $( { grep -a -l -s -F -e "$place" /proc/[0-9]*/cmdline | sed 's#/cmdline$##'
                         ls -l /proc/[0-9]*/exe 2>/dev/null | grep -F -e " -> $place" \
                             | sed 's#^.* \(/proc/[0-9]*\)/exe -> .*$#\1#'; } ); do
            [ "$proc" = "/proc/$$" ] && continue
            grep -a -q -s -F -e "--PluginScan:" "$proc/cmdline" && continue
            [ -d "$proc" ] && return 0
        done
    done
    return 1
}

# 4. Wait for the application to exit.
waits=0
while kill -0 "$pid" 2>/dev/null; do
    waits=$((waits + 1))
    if [ "$waits" -gt 300 ]; then
        refuse "Quorvel did not quit within a minute, so nothing was installed (app never exited)" noreopen
    fi
    sleep 0.2
done

# 5. A shifted argument list must never install.
if [ "$argc" -ne 8 ]; then
    refuse "the installer was handed $argc arguments instead of 8, so nothing was installed"
fi

# 6. The archive's digest.
if [ -n "$digest" ]; then
    computed=$(sha256sum <"$archive" 2>/dev/null | awk '{ print $1 }')
    if [ "$computed" != "$digest" ]; then
        refuse "the download did not match the published build (sha mismatch: $computed)"
    fi
fi

# 7. Unpack.
staging=$(mktemp -d) || { staging=""; refuse "the download could not be unpacked (unzip failed)"; }
if ! command -v unzip >/dev/null 2>&1 || ! unzip -q "$archive" -d "$staging"; then
    refuse "the download could not be unpacked (unzip failed)"
fi

# 8. The new app root: the first folder at most two levels deep holding "bin/Quorvel".
app=$(find "$staging" -mindepth 1 -maxdepth 2 -type d \
        -exec test -f '{}/bin/Quorvel' ';' -exec test -x '{}/bin/Quorvel' ';' -print -quit)
if [ -z "$app" ] || [ ! -d "$app" ]; then
    refuse "the download holds no app (no app folder in zip)"
fi

# 9. Which build it is.
found=""
if [ -f "$app/Resources/build-number" ]; then
    found=$(head -n 1 "$app/Resources/build-number" 2>/dev/null | tr -d '\r')
fi
case "$found" in
    ''|*[!0-9]*) refuse "the download does not say which build it is, so nothing was installed (no Resources/build-number)" ;;
esac
if [ "$found" -ne "$build" ]; then
    refuse "the download is build $found, not the build $build that was offered, so nothing was installed"
fi

# 10. The application checked the build's signature over its number and digest; here the
# key id must be well formed and the digest must have been checked.
if [ -n "$team" ]; then
    case "$team" in
        *[!A-Za-z0-9]*) refuse "the expected signing team is not a team id, so nothing was installed ('$team')" ;;
    esac
    if [ -z "$digest" ]; then
        refuse "the new build's signature does not verify (no digest to check it against)"
    fi
fi

# 11. Stage the new build beside the target.
rm -rf "$target.quorvel-new" "$target.quorvel-bad"
if ! cp -R -p "$app" "$target.quorvel-new"; then
    rm -rf "$target.quorvel-new"
    refuse "the new build could not be copied beside the app (is the disk full, or the folder not writable?)"
fi

# 12. No copy of the app may run while it is replaced.
checks=0
while app_running; do
    sleep 0.5
    checks=$((checks + 1))
    if [ "$checks" -ge 10 ]; then
        rm -rf "$target.quorvel-new"
        refuse "Quorvel is still open - a second copy of it, or it was opened again while the update was being installed - so nothing was replaced; quit it and update again" noreopen
    fi
done

# 13. The previous build moves aside.
rm -rf "$target.quorvel-old"
if [ -e "$target" ]; then
    if ! mv "$target" "$target.quorvel-old"; then
        rm -rf "$target.quorvel-new"
        refuse "the installed app could not be moved aside (backup move failed)"
    fi
fi

# 14. The new build moves in.
if ! mv "$target.quorvel-new" "$target"; then
    [ -e "$target.quorvel-old" ] && mv "$target.quorvel-old" "$target"
    rm -rf "$target.quorvel-new"
    refuse "the new build could not be moved into place, so the previous one was put back"
fi

# 15. Tidy up and start the new build. The archive's folder is the application's private
# download folder; it goes with the archive.
rm -rf "$staging"
staging=""
rm -f "$archive"
archive_dir=$(dirname "$archive")
case "$(basename "$archive_dir")" in
    quorvel-update-*) rm -rf "$archive_dir" ;;
esac
rm -f "$marker"
launch

# 16. Wait for the new build to say it started.
max_steps=$((wait_s * 2))
give_up=40
[ "$max_steps" -lt "$give_up" ] && give_up=$max_steps
steps=0
echo "waiting up to $wait_s s for the new build to start"
while [ ! -e "$marker" ] && [ "$steps" -lt "$max_steps" ]; do
    sleep 0.5
    steps=$((steps + 1))
    [ -e "$marker" ] && break
    if [ "$steps" -ge "$give_up" ] && ! app_running; then
        break
    fi
done

# 17. Started.
if [ -e "$marker" ]; then
    rm -rf "$target.quorvel-old"
    write_result ok ""
    echo "== done"
    exit 0
fi

# 18. Running but silent: keep the previous build beside it.
if app_running; then
    echo "the new build is running and has not said it started; the previous one is kept at $target.quorvel-old"
    exit 0
fi

# 19. It did not start: put the previous build back.
echo "the new build did not start - putting the previous one back"
if [ -e "$target.quorvel-old" ]; then
    mv "$target" "$target.quorvel-bad"
    mv "$target.quorvel-old" "$target"
    rm -rf "$target.quorvel-bad"
    write_result failed "the new build did not start, so the previous one was put back"
    launch
else
    write_result failed "the new build did not start, and there was no previous one to put back"
fi
exit 1
