#!/usr/bin/env bash
# Fetches the Debian source packages of our third-party libraries and
# cross-builds them for Windows x64 with MinGW-w64.
#
#   scripts/build-deps.sh <deps-dir>        e.g. build/_deps
#
# Produces:
#   <deps-dir>/lua51/{lua.dll,liblua.dll.a,include/}          Lua 5.1.5   (bookworm lua5.1)
#   <deps-dir>/luajit/{luaJIT.dll,libluajit.dll.a,include/}   LuaJIT 2.1  (bookworm luajit)
#   <deps-dir>/vkd3d/{libvkd3d-shader.a,include/}             vkd3d-shader 1.14 (trixie wine 10.0~repack-6)
#
# Every step is skipped when its output already exists, so a second run is
# nearly free.  Sources are fetched with a private apt configuration kept in
# <deps-dir>/_apt; the machine's own apt sources are never touched.
#
# Host packages needed: g++-mingw-w64-x86-64-posix gcc make dpkg-dev bison flex
# debian-archive-keyring.
set -euo pipefail
shopt -s inherit_errexit

if [[ $# -ne 1 ]]; then
    echo "usage: $0 <deps-dir>" >&2
    exit 2
fi

DEPS=$(realpath -m "$1")
APT_DIR=$DEPS/_apt
SRC_DIR=$DEPS/_src
WORK_DIR=$DEPS/_work
LOG_DIR=$DEPS/_logs
JOBS=$(nproc)

CROSS=x86_64-w64-mingw32-
CC=${CROSS}gcc-posix
AR=${CROSS}ar

LUA_PKG=lua5.1/bookworm
LUAJIT_PKG=luajit/bookworm
WINE_PKG=wine=10.0~repack-6
WINE_TOP=wine-10.0   # top folder of the orig tarball

log() { printf '[deps] %s\n' "$*"; }
die() { printf '[deps] error: %s\n' "$*" >&2; exit 1; }

# run <logname> <cmd...>: runs a command with its output in a log file,
# shows the end of that log when it fails.
run() {
    local name=$1; shift
    local logf=$LOG_DIR/$name.log
    if ! "$@" >>"$logf" 2>&1; then
        local cmd="$*"
        (( ${#cmd} > 160 )) && cmd="${cmd:0:160} ..."
        echo "[deps] command failed: $cmd" >&2
        tail -n 40 "$logf" | sed 's/^/    /' >&2
        die "see $logf"
    fi
}

timed() {
    local what=$1; shift
    local t0=$SECONDS
    log "$what ..."
    "$@"
    log "$what done ($((SECONDS - t0)) s)"
}

for tool in "$CC" gcc make dpkg-source bison flex apt-get; do
    command -v "$tool" >/dev/null || die "missing tool '$tool' (apt-get install g++-mingw-w64-x86-64-posix gcc make dpkg-dev bison flex)"
done
[[ -f /usr/share/keyrings/debian-archive-keyring.gpg ]] || die "missing debian-archive-keyring"

mkdir -p "$DEPS" "$SRC_DIR" "$WORK_DIR" "$LOG_DIR"
# Keep the whole folder out of git even when it lives inside the work tree.
[[ -f $DEPS/.gitignore ]] || echo '*' >"$DEPS/.gitignore"

# ---------------------------------------------------------------------------
# Private apt configuration
# ---------------------------------------------------------------------------
APT_OPTS=(
    -o "Dir::Etc::sourcelist=$APT_DIR/sources.list"
    -o "Dir::Etc::sourceparts=-"
    -o "Dir::State::Lists=$APT_DIR/lists"
    -o "Dir::Cache=$APT_DIR/cache"
    -o "Dir::Etc::trusted=/etc/apt/trusted.gpg"
    -o "APT::Sandbox::User=root"
    -q
)

apt_setup() {
    mkdir -p "$APT_DIR/lists/partial" "$APT_DIR/cache/archives/partial"
    cat >"$APT_DIR/sources.list" <<'EOF'
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian trixie main
EOF
    run apt apt-get "${APT_OPTS[@]}" update
    touch "$APT_DIR/.updated"
}

apt_ready=0
ensure_apt() {
    [[ $apt_ready == 1 ]] && return 0
    [[ -f $APT_DIR/.updated ]] || timed "apt source index" apt_setup
    apt_ready=1
}

# fetch <pkg-spec> <dsc-glob>: downloads a source package into $SRC_DIR
# unless a matching .dsc is already there; sets FETCHED to the .dsc path.
FETCHED=
fetch() {
    local spec=$1 glob=$2 dsc
    dsc=$(compgen -G "$SRC_DIR/$glob" | head -n1 || true)
    if [[ -z $dsc ]]; then
        ensure_apt
        log "downloading source $spec"
        if ! (cd "$SRC_DIR" && apt-get "${APT_OPTS[@]}" source --download-only "$spec") >>"$LOG_DIR/apt.log" 2>&1; then
            # The cached index may be stale: refresh once and retry.
            apt_setup
            (cd "$SRC_DIR" && run apt apt-get "${APT_OPTS[@]}" source --download-only "$spec")
        fi
        dsc=$(compgen -G "$SRC_DIR/$glob" | head -n1 || true)
        [[ -n $dsc ]] || die "download of $spec gave no $glob"
    fi
    FETCHED=$dsc
}

# unpack <dsc> <dir>: extracts a source package with its Debian patches applied.
unpack() {
    local dsc=$1 dir=$2
    if [[ ! -f $dir/.unpacked ]]; then
        rm -rf "$dir"
        run unpack dpkg-source --no-check -x "$dsc" "$dir"
        touch "$dir/.unpacked"
    fi
}

# compile_all <objdir> <cflags...> -- <sources...>: compiles in parallel.
compile_all() {
    local objdir=$1; shift
    local -a cflags=()
    while [[ $1 != -- ]]; do cflags+=("$1"); shift; done
    shift
    mkdir -p "$objdir"
    # shellcheck disable=SC2016  # $1/$o are expanded by the inner sh
    printf '%s\n' "$@" | xargs -P "$JOBS" -I{} sh -c '
        f=$1; shift; o=$1; shift
        exec "$@" -c "$f" -o "$o/$(basename "${f%.c}").o"
    ' sh {} "$objdir" "$CC" "${cflags[@]}"
}

# ---------------------------------------------------------------------------
# Lua 5.1.5  ->  lua51/lua.dll
# ---------------------------------------------------------------------------
build_lua() {
    local out=$DEPS/lua51 dsc src obj
    fetch "$LUA_PKG" 'lua5.1_*.dsc'
    dsc=$FETCHED
    src=$WORK_DIR/lua5.1
    unpack "$dsc" "$src"
    # Debian patches applied by dpkg-source; what matters on Windows is
    # 0004 (stack overflow in vararg functions) and 0003 (extern "C" API).
    grep -q 'p->maxstacksize + p->numparams' "$src/src/ldo.c" || die "lua5.1 vararg stack fix missing"

    obj=$WORK_DIR/lua5.1-obj
    rm -rf "$obj"
    local -a core=(lapi lcode ldebug ldo ldump lfunc lgc llex lmem lobject lopcodes
                   lparser lstate lstring ltable ltm lundump lvm lzio
                   lauxlib lbaselib ldblib liolib lmathlib loslib ltablib lstrlib loadlib linit)
    local -a files=()
    local f
    for f in "${core[@]}"; do files+=("$src/src/$f.c"); done
    run lua compile_all "$obj" -O2 -Wall -DLUA_BUILD_AS_DLL -I"$src/src" -- "${files[@]}"
    mkdir -p "$out/include"
    run lua "$CC" -shared -s -static-libgcc -o "$obj/lua.dll" "$obj"/*.o \
        -Wl,--out-implib,"$obj/liblua.dll.a"
    cp "$src"/src/{lua.h,luaconf.h,lualib.h,lauxlib.h} "$out/include/"
    [[ -f $src/etc/lua.hpp ]] && cp "$src/etc/lua.hpp" "$out/include/"
    cp "$obj/liblua.dll.a" "$out/"
    cp "$obj/lua.dll" "$out/lua.dll"
}

# ---------------------------------------------------------------------------
# LuaJIT 2.1  ->  luajit/luaJIT.dll
# ---------------------------------------------------------------------------
build_luajit() {
    local out=$DEPS/luajit dsc src
    fetch "$LUAJIT_PKG" 'luajit_*.dsc'
    dsc=$FETCHED
    src=$WORK_DIR/luajit
    unpack "$dsc" "$src"
    run luajit make -C "$src" clean
    # CC is appended to CROSS for the target compiler; the DLL is linked under
    # its final name so that its import library refers to luaJIT.dll.
    run luajit make -C "$src" -j"$JOBS" \
        HOST_CC=gcc CROSS="$CROSS" CC=gcc-posix TARGET_SYS=Windows \
        CCDEBUG= TARGET_XLDFLAGS=-static-libgcc TARGET_XSHLDFLAGS="-shared -static-libgcc -Wl,--out-implib,libluajit-5.1.dll.a" \
        TARGET_DLLNAME=luaJIT.dll Q= E=@:
    mkdir -p "$out/include"
    cp "$src"/src/{lua.h,luaconf.h,lualib.h,lauxlib.h,lua.hpp,luajit.h} "$out/include/"
    cp "$src/src/libluajit-5.1.dll.a" "$out/libluajit.dll.a"
    cp "$src/src/luaJIT.dll" "$out/luaJIT.dll"
}

# ---------------------------------------------------------------------------
# vkd3d-shader 1.14  ->  vkd3d/libvkd3d-shader.a
# ---------------------------------------------------------------------------
build_vkd3d() {
    local out=$DEPS/vkd3d src=$WORK_DIR/vkd3d obj=$WORK_DIR/vkd3d-obj orig
    fetch "$WINE_PKG" 'wine_10.0~repack-6.dsc'
    orig=$(compgen -G "$SRC_DIR/wine_10.0~repack.orig.tar.*" | head -n1 || true)
    [[ -n $orig ]] || die "wine orig tarball not found in $SRC_DIR"

    if [[ ! -f $src/.unpacked ]]; then
        rm -rf "$src"
        mkdir -p "$src"
        run vkd3d tar -xf "$orig" -C "$src" --strip-components=1 \
            "$WINE_TOP/libs/vkd3d" "$WINE_TOP/include/wine/list.h" "$WINE_TOP/include/wine/rbtree.h"
        touch "$src/.unpacked"
    fi

    local v=$src/libs/vkd3d
    rm -rf "$obj"
    mkdir -p "$obj/gen" "$obj/inc/wine"
    # list.h/rbtree.h are found as "wine/list.h" without exposing the rest of
    # the folder.
    cp "$src/include/wine/list.h" "$src/include/wine/rbtree.h" "$obj/inc/wine/"

    local s=$v/libs/vkd3d-shader
    run vkd3d bison -d -o "$obj/gen/hlsl.tab.c" "$s/hlsl.y"
    run vkd3d bison -d -o "$obj/gen/preproc.tab.c" "$s/preproc.y"
    run vkd3d flex -o "$obj/gen/hlsl.yy.c" "$s/hlsl.l"
    run vkd3d flex -o "$obj/gen/preproc.yy.c" "$s/preproc.l"

    # debug.c reads the name of its debug variable from the embedding program.
    cat >"$obj/gen/vkd3d_dbg_env.c" <<'EOF'
const char *const vkd3d_dbg_env_name = "VKD3D_SHADER_DEBUG";
EOF

    local -a files=()
    local f
    for f in "$v"/libs/vkd3d-common/*.c; do
        [[ $(basename "$f") == blob.c ]] || files+=("$f")
    done
    files+=("$s"/*.c "$obj"/gen/*.c)

    # d3dx9shader.h is read first so that MinGW's headers are parsed before
    # vkd3d_shader_private.h defines NONAMELESSUNION.
    run vkd3d compile_all "$obj/o" -O2 -std=gnu11 -w \
        -DLIBVKD3D_SHADER_SOURCE -DWINE_NO_NAMELESS_EXTENSION \
        -include "$v/config.h" -include d3dx9shader.h \
        -I"$v" -I"$obj/gen" -I"$s" -I"$v/include" -I"$v/include/private" -I"$obj/inc" \
        -- "${files[@]}"
    run vkd3d "$AR" rcs "$obj/libvkd3d-shader.a" "$obj"/o/*.o

    mkdir -p "$out/include"
    cp "$v"/include/{vkd3d_shader.h,vkd3d_types.h} "$out/include/"
    cp "$obj/libvkd3d-shader.a" "$out/libvkd3d-shader.a"
}

# ---------------------------------------------------------------------------
t_all=$SECONDS
# The libraries build side by side: much of each build is a download, an unpacking or a serial
# step (LuaJIT's generators, vkd3d's parsers), which the others' compiling overlaps.
pending=()
if [[ -f $DEPS/lua51/lua.dll ]]; then log "lua51 up to date"; else pending+=("lua51 build_lua"); fi
if [[ -f $DEPS/luajit/luaJIT.dll ]]; then log "luajit up to date"; else pending+=("luajit build_luajit"); fi
if [[ -f $DEPS/vkd3d/libvkd3d-shader.a ]]; then log "vkd3d up to date"; else pending+=("vkd3d-shader build_vkd3d"); fi
(( ${#pending[@]} == 0 )) || ensure_apt
pids=()
for job in "${pending[@]}"; do
    timed ${job% *} ${job#* } &
    pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
(( failed == 0 )) || die "a dependency failed to build (logs in $LOG_DIR)"
log "all dependencies ready in $DEPS ($((SECONDS - t_all)) s)"
