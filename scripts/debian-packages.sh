# shellcheck shell=bash
# Sourced by the scripts beside it and by .ci/run: the one list of the Debian
# packages that each of them needs, the functions that install what is
# missing (with apt-get as root, through sudo otherwise), and the two choices
# that the scripts share: how to become root and whether warnings fail.

# tolvane_packages PURPOSE...: prints the packages that the purposes need.
tolvane_packages() {
    local purpose
    for purpose in "$@"; do
        case $purpose in
        # What a fresh root of test-on-debian holds beyond the base system,
        # as a freshly installed machine or container would.
        fresh-root) echo git ca-certificates ;;
        # The host side of test-on-debian.
        debian-root) echo mmdebstrap ;;
        demo) echo cmake ninja-build g++ qt6-base-dev ;;
        # The consumer tests of the suite: pkg-config, and qmake6 and make for
        # qmake's. pandoc: the manual page that the tool installs.
        consumers) echo pkg-config pandoc qmake6 make ;;
        # What scripts/build-packages takes before `apt-get build-dep`, which
        # installs the rest from debian/control: git archives the commit.
        debian-build) echo git ;;
        # What checks the packages beyond their build: lintian, blhc on the
        # build log, devscripts' hardening-check on the installed binaries,
        # autopkgtest for debian/tests.
        packaging)
            tolvane_packages debian-build
            echo lintian blhc devscripts autopkgtest
            ;;
        # abigail-tools: abidiff compares the library with the last release's
        # interface.
        test)
            tolvane_packages demo consumers docs
            echo abigail-tools libbenchmark-dev nlohmann-json3-dev libsimdjson-dev
            ;;
        # The API reference: qdoc and qhelpgenerator (Qt's page macros come
        # with qt6-base-dev), and cmark-gfm, which renders docs/limits.md into
        # it. qt6-base-doc-html holds Qt's index, for links to Qt's classes;
        # Debian 12 packages none.
        docs)
            echo qt6-documentation-tools cmark-gfm
            [ "$(. /etc/os-release && echo "${VERSION_ID:-}")" = 12 ] || echo qt6-base-doc-html
            ;;
        # scripts/lint: clang-format 14 reads the committed .clang-format;
        # clang-tidy brings run-clang-tidy; the analysers read the compile
        # commands of a configured build; python3 checks that
        # docs/benchmarks.md is for src/ as it is.
        lint)
            tolvane_packages demo
            echo clang-format clang-tidy clazy shellcheck git python3
            ;;
        # scripts/test-reproducible: diffoscope names what differs.
        reproducible)
            tolvane_packages debian-build
            echo diffoscope
            ;;
        # The sanitized suite builds the consumers too.
        sanitize) tolvane_packages fuzz consumers ;;
        # libclang-rt-dev: the sanitizer and libFuzzer runtimes of the default
        # clang, whichever version that is.
        fuzz) echo clang libclang-rt-dev cmake ninja-build qt6-base-dev ;;
        # The whole suite counted with gcov and read with gcovr.
        coverage)
            tolvane_packages test
            echo gcovr
            ;;
        bench)
            echo cmake ninja-build g++ qt6-base-dev libbenchmark-dev \
                nlohmann-json3-dev libsimdjson-dev valgrind gnuplot-nox python3 git
            ;;
        # The mingw-w64 cross compiler, wine to run its programs, the host Qt
        # whose tools and source the Windows Qt is built from, and dpkg-dev
        # for apt-get source.
        windows)
            echo cmake ninja-build qt6-base-dev dpkg-dev \
                g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64
            ;;
        # scripts/test-cross: Debian's cross compiler, the target's Qt (whose
        # moc and rcc are the host's, through qt6-base-dev-tools) and the
        # benchmarks' libraries, and qemu-user to run what it builds.
        # binutils: readelf for the ABI checks. pkgconf:ARCH:
        # TRIPLE-pkg-config, which reads the target's .pc files.
        cross-*)
            local arch=${purpose#cross-} triple
            triple=$(tolvane_cross_triple "$arch") || return 1
            echo cmake ninja-build qemu-user "pkgconf:$arch" binutils python3 \
                "g++-$triple" "binutils-$triple" "qt6-base-dev:$arch" \
                "libbenchmark-dev:$arch" nlohmann-json3-dev "libsimdjson-dev:$arch"
            ;;
        *)
            echo "tolvane_packages: no package list for '$purpose'" >&2
            return 1
            ;;
        esac
    done
}

# The CPUs besides this machine's that scripts/test-cross builds for, by
# their Debian names.
tolvane_cross_architectures() { echo arm64 armhf s390x; }

# tolvane_cross_triple ARCH: prints the GNU triple of a Debian architecture,
# which names its cross compiler.
tolvane_cross_triple() {
    case $1 in
    arm64) echo aarch64-linux-gnu ;;
    armhf) echo arm-linux-gnueabihf ;;
    s390x) echo s390x-linux-gnu ;;
    *)
        echo "no cross build for '$1': one of $(tolvane_cross_architectures)" >&2
        return 1
        ;;
    esac
}

# tolvane_install PURPOSE...: installs what the purposes need.
tolvane_install() {
    local packages
    packages=$(tolvane_packages "$@") || return 1
    # shellcheck disable=SC2086 # one word per package
    tolvane_install_packages $packages
}

# tolvane_install_packages PACKAGE...: installs those of them that are missing.
tolvane_install_packages() {
    local missing=()
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    echo "Installing: ${missing[*]}"
    tolvane_apt update
    tolvane_apt install -y --no-install-recommends "${missing[@]}"
}

# tolvane_install_build_deps FOLDER: installs what FOLDER/debian/control
# asks for to build the packages.
tolvane_install_build_deps() {
    # apt reads the folder as a source package only as a path.
    local folder=$1
    [[ $folder == /* ]] || folder=./$folder
    if command -v dpkg-checkbuilddeps >/dev/null && (cd "$folder" && dpkg-checkbuilddeps 2>/dev/null); then
        return 0
    fi
    tolvane_apt update
    tolvane_apt build-dep -y --no-install-recommends "$folder"
}

# tolvane_apt ARGUMENT...: apt-get as root, through sudo otherwise.
tolvane_apt() {
    local sudo
    sudo=$(tolvane_sudo) || { echo "need root or sudo for apt-get $*" >&2; return 1; }
    # sudo would drop DEBIAN_FRONTEND from the environment; the lock timeout
    # waits for another apt run instead of failing.
    local apt=(env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=600)
    [ -z "$sudo" ] || apt=("$sudo" "${apt[@]}")
    "${apt[@]}" "$@"
}

# tolvane_sudo: prints the command that runs the rest of a command line as
# root: nothing for root, sudo for anyone else; fails where there is no sudo.
tolvane_sudo() {
    [ "$(id -u)" -eq 0 ] && return 0
    command -v sudo >/dev/null || return 1
    echo sudo
}

# tolvane_werror: the TOLVANE_WERROR of the scripts' builds: ON in CI, so
# that a new warning fails there, and OFF elsewhere, where another compiler's
# new warnings must not stop a build.
tolvane_werror() {
    if [ -n "${CI:-}" ]; then echo ON; else echo OFF; fi
}
