# Sourced by the disk benchmarks: runs the calling script again inside a private D-Bus session with
# gnome-keyring unlocked, so that the stores' passwords never touch the keyring of the user running
# it. Call as `anahtarlikta "$0" "$@"` before anything else; it returns only inside the session
# (OMBREL_BENCH_OTURUM set) and otherwise exits with the inner run's status.
anahtarlikta() {
  [ -n "${OMBREL_BENCH_OTURUM:-}" ] && return 0
  local betik="$1"
  shift
  local anahtarlik
  anahtarlik="$(mktemp -d /tmp/ombrel-bench-anahtarlik-XXXXXX)"
  # shellcheck disable=SC2064
  trap "rm -rf '$anahtarlik'" EXIT
  # A bus with no services to start: a notification service that cannot run here (no display)
  # would be started and fail at every message.
  cat > "$anahtarlik/oturum.conf" <<XML
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$anahtarlik</listen>
  <auth>EXTERNAL</auth>
  <policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
XML
  local d=0
  # shellcheck disable=SC2016
  OMBREL_BENCH_OTURUM=1 XDG_RUNTIME_DIR="$anahtarlik" XDG_DATA_HOME="$anahtarlik/veri" \
    dbus-run-session --config-file="$anahtarlik/oturum.conf" -- bash -c '
      printf bench-anahtarlik | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
      k=$!
      for _ in $(seq 1 100); do
        dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
          string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true" && break
        sleep 0.1
      done
      bash "$0" "$@"; d=$?
      kill "$k" 2>/dev/null; exit $d' "$betik" "$@" || d=$?
  exit "$d"
}
