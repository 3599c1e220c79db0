# Sourced with the build folder as $1: the environment every Wine run of this project uses.
kv_build=$(cd "$1" && pwd)
export WINEPREFIX="$kv_build/wineprefix"
export WINEARCH=win64
export WINEDEBUG=${KELVRA2_WINEDEBUG:--all}
# KELVRA2_DLL_OVERRIDES adds overrides of a run (xaudio2_9=d runs without XAudio2). The shader
# compiler beside the programs is the project's own (Wine's cannot compile real shaders).
export WINEDLLOVERRIDES="mscoree,mshtml=;d3dcompiler_47=n${KELVRA2_DLL_OVERRIDES:+;$KELVRA2_DLL_OVERRIDES}"
export VKD3D_SHADER_DEBUG=none
export LANG=ja_JP.UTF-8
export LC_ALL=ja_JP.UTF-8
# No sound card on build machines: ALSA's null device keeps audio code from stalling.
# KELVRA2_AUDIO=none leaves a run without any output device; KELVRA2_AUDIO=pulse plays to the
# PulseAudio server the caller named in PULSE_SERVER.
case "${KELVRA2_AUDIO:-}" in
none)
  export ALSA_CONFIG_PATH="/usr/share/alsa/alsa.conf:$kv_build/alsa-none.conf"
  export PULSE_SERVER="unix:$kv_build/no-pulse-server" ;;
pulse) ;;
*)
  if [ -f "$kv_build/alsa-null.conf" ] && [ -f /usr/share/alsa/alsa.conf ]; then
    export ALSA_CONFIG_PATH="/usr/share/alsa/alsa.conf:$kv_build/alsa-null.conf"
  fi ;;
esac
# kv_display_free N: whether X display :N can be taken. A display left by a killed Xvfb (its
# lock names a process that is gone) counts as free, and its stale lock and socket are removed.
kv_display_free() {
  local pid
  pid=$(tr -d ' ' 2>/dev/null < "/tmp/.X$1-lock")
  if [ -n "$pid" ]; then
    kill -0 "$pid" 2>/dev/null && return 1
    rm -f "/tmp/.X$1-lock" "/tmp/.X11-unix/X$1" 2>/dev/null
  fi
  [ ! -e "/tmp/.X11-unix/X$1" ]
}
# kv_wait_display :N: waits until the X server of display :N answers a request (its socket can
# exist well before it serves clients, and a program started meanwhile gets no GPU device).
# Fails after 30 s without an answer.
kv_wait_display() {
  local i
  for i in $(seq 300); do
    xdpyinfo -display "$1" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "X display $1 does not answer" >&2
  return 1
}
# kv_start_display FIRST LAST [setsid]: starts an Xvfb on a free display of :FIRST-:LAST that it
# then holds, and sets DISPLAY and kv_xpid (with setsid, the Xvfb is detached from the caller).
# Callers started at once may pick the same free number: the one whose Xvfb does not own the
# display's lock afterwards tries the next number, so no caller runs on a display another one ends.
kv_start_display() {
  local n
  for n in $(seq "$1" "$2"); do
    kv_display_free "$n" || continue
    ${3:-} Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 </dev/null &
    kv_xpid=$!
    if kv_wait_display ":$n" 2>/dev/null && [ "$(tr -d ' ' 2>/dev/null < "/tmp/.X$n-lock")" = "$kv_xpid" ]; then
      export DISPLAY=":$n"
      return 0
    fi
    kill "$kv_xpid" 2>/dev/null; wait "$kv_xpid" 2>/dev/null; kv_xpid=""
  done
  echo "no X display could be started in :$1-:$2" >&2
  return 1
}
