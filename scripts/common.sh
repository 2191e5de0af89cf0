# Shared helpers of scripts/run, scripts/test and scripts/bench. Sourced, not run.
# shellcheck shell=bash

ZANT_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# The sanitizers' options for every sanitized run (scripts/test, the planted
# faults' tests). The thread sanitizer skips the memory accesses of C library
# calls made by libraries built without it (Qt, libpulse, libxcb, glib):
# their own loads and stores are never seen, and their locks (futexes,
# lock-free queues) are not either, so such copies and frees would be checked
# against hand-overs it cannot see. Their mutex and condition calls are still
# followed, and every access of our own code is checked.
ZANT_TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ignore_noninstrumented_modules=1 suppressions=$ZANT_ROOT/scripts/tsan.supp"
ZANT_ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
ZANT_UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# Debian packages the build, the tests and the console need.
ZANT_PACKAGES=(
  build-essential cmake pkg-config
  qt6-base-dev libgl-dev libgtest-dev libgmock-dev libbenchmark-dev
  libpulse-dev libfftw3-dev
  libsndfile1-dev libsoxr-dev libtomlplusplus-dev espeak-ng sox
  clang libclang-rt-14-dev clang-format
  pulseaudio pulseaudio-utils
  librsvg2-bin appstream desktop-file-utils lintian man-db
  xvfb xdotool x11-utils x11vnc xauth libx11-dev procps iproute2
  fonts-dejavu-core fonts-liberation poppler-utils
  python3-pyvisa python3-pyvisa-py lxi-tools netcat-openbsd
)

# Debian packages of the PipeWire sound server; installed only for a test run
# against it (scripts/test --server=pipewire).
ZANT_PIPEWIRE_PACKAGES=(pipewire pipewire-pulse wireplumber dbus-daemon)

zant_log() { printf 'zant: %s\n' "$*" >&2; }

# Checks a package with lintian: any error or warning fails (its exit code
# alone would let warnings through), and so does any note that a program
# lacks one of Debian's hardening features (relro, bindnow, fortify), which
# lintian only reports as information.
zant_lintian() {
  local all out rc=0
  all=$(lintian --fail-on error,warning --display-info "$1" 2>&1) || rc=$?
  out=$(printf '%s\n' "$all" | grep -v -e 'running with root privileges' -e '^I: ' || true)
  out+=$(printf '%s\n' "$all" | grep '^I: .* hardening-' || true)
  if [ "$rc" -ne 0 ] || [ -n "$out" ]; then
    zant_log "lintian on $(basename "$1"):"
    printf '%s\n' "$out" >&2
    return 1
  fi
  zant_log "lintian: no error, no warning"
}

# The median of the numbers on standard input, one a line, in any notation
# sort -g reads; nothing at all when there are none, so that a measurement
# that gave no figure is said as FAILED, never as a blank or a made-up 0.
zant_median() {
  sort -g | awk '{v[NR] = $1} END {if (NR) print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}

# CPU time the benchmarks measure: nanoseconds on a processor (schedstat,
# user and system alike, finer than the clock ticks of /proc/PID/stat) of
# every thread of each process PID, or of one thread PID/task/TID; with
# --named NAME first, of the threads of that name only (their comm, as
# ThreadName sets it). Fails when a process is gone.
zant_cpu_ns() {
  local name="" p t sum=0 v threads
  if [ "${1:-}" = --named ]; then name=$2; shift 2; fi
  for p in "$@"; do
    threads=(/proc/"$p"/task/*)
    [[ $p == */task/* ]] && threads=(/proc/"$p")
    [ -e "${threads[0]}/schedstat" ] || return 1
    for t in "${threads[@]}"; do
      [ -z "$name" ] || [ "$(cat "$t/comm" 2>/dev/null)" = "$name" ] || continue
      v=$(cut -d' ' -f1 "$t/schedstat" 2>/dev/null) || continue
      sum=$((sum + ${v:-0}))
    done
  done
  echo "$sum"
}

# Per cent of one core for NANOSECONDS of CPU time over SECONDS.
zant_cpu_share() { awk -v n="$1" -v s="$2" 'BEGIN {printf "%.3f\n", 100 * n / 1e9 / s}'; }

# Installs whatever of the named packages (default ZANT_PACKAGES) is missing
# (needs root and apt-get).
zant_install() {
  [ $# -eq 0 ] && set -- "${ZANT_PACKAGES[@]}"
  local missing=() p
  # One query for all (a query each takes a good second for the list).
  local -A installed=()
  while read -r p; do installed[$p]=1; done < <(
    dpkg-query -W -f='${Package} ${Status}\n' "$@" 2>/dev/null | awk '/ install ok installed$/ {print $1}')
  for p in "$@"; do
    [ -n "${installed[$p]:-}" ] || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  zant_log "installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Configures and builds into $1 (default build/); extra arguments go to
# cmake's configure step, except `--target NAME`, which builds NAME alone.
zant_build() {
  local dir=${1:-$ZANT_ROOT/build}; shift || true
  local configure=() build=()
  while [ $# -gt 0 ]; do
    if [ "$1" = --target ]; then build+=(--target "$2"); shift 2; else configure+=("$1"); shift; fi
  done
  cmake -S "$ZANT_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE="${ZANT_BUILD_TYPE:-RelWithDebInfo}" "${configure[@]}" >/dev/null
  # One compile job more than processors: another keeps them busy while
  # one job waits on the disk or links.
  cmake --build "$dir" -j"$(($(nproc) + 1))" "${build[@]}"
}

# Whether the console in $1 (a build directory) needs building: it is
# missing, was built with another build type, or a file or folder of the
# tree (outside the build directories and .git) is newer than the stamp that
# zant_build_stamped leaves. Adding, editing, removing or renaming a source
# all make something newer; a file put back with an older time does not.
zant_build_stale() {
  local dir=$1 stamp=$1/.zant-built
  [ -x "$dir/zant" ] && [ -f "$stamp" ] || return 0
  [ "$(cat "$stamp")" = "${ZANT_BUILD_TYPE:-RelWithDebInfo}" ] || return 0
  [ -n "$(find "$ZANT_ROOT" -mindepth 1 \( -name .git -o -path "$ZANT_ROOT/build*" \) -prune -o \
    -newer "$stamp" -print -quit)" ]
}

# zant_build, then the stamp that zant_build_stale compares against, timed
# at the build's start: a file changed while the build ran counts as newer.
zant_build_stamped() {
  local dir=$1
  mkdir -p "$dir"
  local next
  next=$(mktemp "$dir/.zant-built.XXXXXX")
  printf '%s\n' "${ZANT_BUILD_TYPE:-RelWithDebInfo}" >"$next"
  if zant_build "$@"; then
    mv "$next" "$dir/.zant-built"
  else
    rm -f "$next"
    return 1
  fi
}

# Starts a private PulseAudio daemon in its own runtime dir: a null sink at
# 22050 Hz mono s16le whose monitor is the default source, so whatever is
# played comes back on the recording side. Sets PULSE_SERVER and ZANT_PULSE_DIR.
# An optional argument names the directory to use (a server started again in
# the same directory listens on the same socket).
zant_pulse_start() {
  ZANT_PULSE_DIR=${1:-$(mktemp -d /tmp/zant-pulse.XXXXXX)}
  mkdir -p "$ZANT_PULSE_DIR/run"
  cat >"$ZANT_PULSE_DIR/default.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$ZANT_PULSE_DIR/run/native
load-module module-null-sink sink_name=zant_sink rate=22050 channels=1 format=s16le norewinds=1
set-default-sink zant_sink
set-default-source zant_sink.monitor
PA
  # Its own runtime dir and home keep it apart from any desktop server.
  XDG_RUNTIME_DIR=$ZANT_PULSE_DIR/run PULSE_RUNTIME_PATH=$ZANT_PULSE_DIR/run HOME=$ZANT_PULSE_DIR \
    pulseaudio -n -F "$ZANT_PULSE_DIR/default.pa" --daemonize=no --exit-idle-time=-1 \
      --disable-shm=no --log-target=file:"$ZANT_PULSE_DIR/pulse.log" >/dev/null 2>&1 &
  ZANT_PULSE_PID=$!
  export PULSE_SERVER=unix:$ZANT_PULSE_DIR/run/native
  local i
  for i in $(seq 100); do
    pactl info >/dev/null 2>&1 && return 0
    sleep 0.05
  done
  zant_log "private sound server did not start; see $ZANT_PULSE_DIR/pulse.log"
  return 1
}

zant_pulse_stop() {
  [ -n "${ZANT_PULSE_PID:-}" ] && kill "$ZANT_PULSE_PID" 2>/dev/null && wait "$ZANT_PULSE_PID" 2>/dev/null
  [ -n "${ZANT_PULSE_DIR:-}" ] && rm -rf "$ZANT_PULSE_DIR"
  ZANT_PULSE_PID=; ZANT_PULSE_DIR=
}

# Starts a private PipeWire daemon with its pulse protocol server and session
# manager, in their own runtime, config and home dirs with a bus of their
# own: a null sink at 22050 Hz mono s16le, clocked at that rate, as the
# default sink, and its monitor as the default source. Sets PULSE_SERVER and
# ZANT_PIPEWIRE_DIR.
zant_pipewire_start() {
  local d
  d=$(mktemp -d /tmp/zant-pipewire.XXXXXX)
  ZANT_PIPEWIRE_DIR=$d
  ZANT_PIPEWIRE_PIDS=
  mkdir -p "$d/run" "$d/wireplumber/main.lua.d" "$d/wireplumber/policy.lua.d"
  chmod 700 "$d/run"
  # 1. The session manager's config: the packaged one without Bluetooth, and
  #    our own list of what it enables (no device monitors).
  grep -v 'bluetooth.lua' /usr/share/wireplumber/wireplumber.conf >"$d/wireplumber/wireplumber.conf"
  local f
  for f in /usr/share/wireplumber/main.lua.d/*.lua; do
    ln -s "$f" "$d/wireplumber/main.lua.d/"
  done
  ln -sf "$ZANT_ROOT/scripts/pipewire/wireplumber/90-enable-all.lua" "$d/wireplumber/main.lua.d/90-enable-all.lua"
  ln -s /usr/share/wireplumber/policy.lua.d/*.lua "$d/wireplumber/policy.lua.d/"
  # 2. Every process sees only the private dirs and bus.
  local env=(env -u PULSE_SERVER -u DISPLAY XDG_RUNTIME_DIR="$d/run" PIPEWIRE_RUNTIME_DIR="$d/run" HOME="$d"
    XDG_CONFIG_HOME="$d/config" XDG_STATE_HOME="$d/state" PULSE_RUNTIME_PATH="$d/run/pulse"
    DBUS_SESSION_BUS_ADDRESS="unix:path=$d/run/bus" PIPEWIRE_CONFIG_DIR="$ZANT_ROOT/scripts/pipewire"
    WIREPLUMBER_CONFIG_DIR="$d/wireplumber")
  "${env[@]}" dbus-daemon --session --nofork --nopidfile --address="unix:path=$d/run/bus" \
    >"$d/dbus.log" 2>&1 &
  ZANT_PIPEWIRE_PIDS="$! $ZANT_PIPEWIRE_PIDS"
  "${env[@]}" pipewire >"$d/pipewire.log" 2>&1 &
  ZANT_PIPEWIRE_PIDS="$! $ZANT_PIPEWIRE_PIDS"
  local i
  for i in $(seq 100); do [ -S "$d/run/pipewire-0" ] && [ -S "$d/run/bus" ] && break; sleep 0.05; done
  ZANT_PIPEWIRE_ENV=("${env[@]}")
  "${env[@]}" pipewire-pulse >"$d/pipewire-pulse.log" 2>&1 &
  ZANT_PIPEWIRE_PULSE_PID=$!
  ZANT_PIPEWIRE_PIDS="$! $ZANT_PIPEWIRE_PIDS"
  "${env[@]}" wireplumber >"$d/wireplumber.log" 2>&1 &
  ZANT_PIPEWIRE_PIDS="$! $ZANT_PIPEWIRE_PIDS"
  export PULSE_SERVER=unix:$d/run/pulse/native
  # 3. Ready when the pulse server names the null sink and its monitor as
  #    the defaults (the session manager has picked them).
  for i in $(seq 200); do
    if pactl info 2>/dev/null | grep -q '^Default Source: zant_sink.monitor$' &&
       pactl info 2>/dev/null | grep -q '^Default Sink: zant_sink$'; then
      return 0
    fi
    sleep 0.05
  done
  zant_log "private PipeWire server did not start; see $d/*.log"
  return 1
}

# The pulse server of a private PipeWire dies as a desktop's would on a
# restart; zant_pipewire_pulse_again starts it again on the same socket.
zant_pipewire_pulse_kill() {
  kill -9 "$ZANT_PIPEWIRE_PULSE_PID" 2>/dev/null || true
  wait "$ZANT_PIPEWIRE_PULSE_PID" 2>/dev/null || true
}

zant_pipewire_pulse_again() {
  "${ZANT_PIPEWIRE_ENV[@]}" pipewire-pulse >>"$ZANT_PIPEWIRE_DIR/pipewire-pulse.log" 2>&1 &
  ZANT_PIPEWIRE_PULSE_PID=$!
  ZANT_PIPEWIRE_PIDS="$! $ZANT_PIPEWIRE_PIDS"
  local i
  for i in $(seq 200); do
    pactl info 2>/dev/null | grep -q '^Default Source: zant_sink.monitor$' && return 0
    sleep 0.05
  done
  return 1
}

zant_pipewire_stop() {
  local p
  # Newest first: the session manager and the pulse server, then the daemon
  # and the bus.
  for p in ${ZANT_PIPEWIRE_PIDS:-}; do
    kill "$p" 2>/dev/null && { wait "$p" 2>/dev/null || true; }
  done
  [ -n "${ZANT_PIPEWIRE_DIR:-}" ] && rm -rf "$ZANT_PIPEWIRE_DIR"
  ZANT_PIPEWIRE_PIDS=; ZANT_PIPEWIRE_DIR=
}

# Starts Xvfb on a free display number; sets DISPLAY and ZANT_XVFB_PID.
zant_xvfb_start() {
  local n
  for n in $(seq 90 130); do
    [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    ZANT_XVFB_PID=$!
    local i
    for i in $(seq 100); do
      if DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then export DISPLAY=":$n"; return 0; fi
      kill -0 "$ZANT_XVFB_PID" 2>/dev/null || break
      sleep 0.05
    done
  done
  zant_log "Xvfb did not start"
  return 1
}

zant_xvfb_stop() {
  [ -n "${ZANT_XVFB_PID:-}" ] && kill "$ZANT_XVFB_PID" 2>/dev/null && wait "$ZANT_XVFB_PID" 2>/dev/null
  ZANT_XVFB_PID=
}
