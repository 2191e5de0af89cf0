# Shared helpers of scripts/run, scripts/test and scripts/bench. Sourced, not run.
# shellcheck shell=bash

ZANT_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Debian packages the build, the tests and the console need.
ZANT_PACKAGES=(
  build-essential cmake pkg-config
  qt6-base-dev libgl-dev libgtest-dev libgmock-dev libbenchmark-dev
  libpulse-dev libfftw3-dev
  clang libclang-rt-14-dev
  pulseaudio pulseaudio-utils
  xvfb xdotool x11-utils x11vnc xauth libx11-dev procps iproute2
  fonts-dejavu-core fonts-liberation
)

zant_log() { printf 'zant: %s\n' "$*" >&2; }

# Installs whatever of ZANT_PACKAGES is missing (needs root and apt-get).
zant_install() {
  local missing=() p
  for p in "${ZANT_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  zant_log "installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Configures and builds into $1 (default build/); extra arguments go to cmake.
zant_build() {
  local dir=${1:-$ZANT_ROOT/build}; shift || true
  cmake -S "$ZANT_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE="${ZANT_BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
  cmake --build "$dir" -j"$(nproc)"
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

# Starts Xvfb on a free display number; sets DISPLAY and ZANT_XVFB_PID.
zant_xvfb_start() {
  local n
  for n in $(seq 90 130); do
    [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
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
