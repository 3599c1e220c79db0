# Sourced with the build folder as $1: the environment every Wine run of this project uses.
kv_build=$(cd "$1" && pwd)
export WINEPREFIX="$kv_build/wineprefix"
export WINEARCH=win64
export WINEDEBUG=${KELVRA2_WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="
export VKD3D_SHADER_DEBUG=none
export LANG=ja_JP.UTF-8
export LC_ALL=ja_JP.UTF-8
# No sound card on build machines: ALSA's null device keeps audio code from stalling.
if [ -f "$kv_build/alsa-null.conf" ] && [ -f /usr/share/alsa/alsa.conf ]; then
  export ALSA_CONFIG_PATH="/usr/share/alsa/alsa.conf:$kv_build/alsa-null.conf"
fi
