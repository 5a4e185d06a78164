# Sourced by the scripts beside it: installs Debian packages that are missing.
# Uses apt-get directly as root and through sudo otherwise.

tolvane_install_packages() {
    local missing=()
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "need root or sudo to install: ${missing[*]}" >&2; return 1; }
        sudo=(sudo)
    fi
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# scripts/test-windows: the mingw-w64 cross compiler, wine to run its
# programs, the host Qt whose tools and source the Windows Qt is built from,
# and dpkg-dev for apt-get source.
tolvane_windows_packages=(cmake ninja-build qt6-base-dev dpkg-dev
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64)
