# cmake -DBUILD_DIR=... -DWORK_DIR=... -DCONFIG=... -DLIBDIR=... -DPKG_CONFIG=... -P check_pc_usr.cmake
#
# Installs the development files to /usr under DESTDIR, as a package build
# does, and reads the tolvane.pc there with pkg-config: in /usr it must add no
# -I or -L of its own, since its folders are the system's, which pkg-config
# leaves out only when they are named plainly.

cmake_minimum_required(VERSION 3.21)
include("${CMAKE_CURRENT_LIST_DIR}/../run.cmake")

set(stage "${WORK_DIR}/stage")
file(REMOVE_RECURSE "${WORK_DIR}")
set(ENV{DESTDIR} "${stage}")
run("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix /usr --component Development
    --config "${CONFIG}")
unset(ENV{DESTDIR})

set(pc "${stage}/usr/${LIBDIR}/pkgconfig/tolvane.pc")
if(NOT EXISTS "${pc}")
    message(FATAL_ERROR "not installed: /usr/${LIBDIR}/pkgconfig/tolvane.pc")
endif()
file(READ "${pc}" text)
if(NOT text MATCHES "(^|\n)prefix=/usr\n")
    message(FATAL_ERROR "tolvane.pc in /usr does not name /usr as its prefix:\n${text}")
endif()

# The system folders are given to pkg-config here, so that the check does not
# depend on how this machine's pkg-config was built; Qt's own flags are what
# Qt6Core.pc adds, the same with either file.
set(ENV{PKG_CONFIG_PATH} "${stage}/usr/${LIBDIR}/pkgconfig")
set(ENV{PKG_CONFIG_SYSTEM_INCLUDE_PATH} "/usr/include")
set(ENV{PKG_CONFIG_SYSTEM_LIBRARY_PATH} "/usr/${LIBDIR}")
unset(ENV{PKG_CONFIG_ALLOW_SYSTEM_CFLAGS})
unset(ENV{PKG_CONFIG_ALLOW_SYSTEM_LIBS})
set(failures "")
foreach(what cflags libs)
    run("${PKG_CONFIG}" --${what} Qt6Core)
    separate_arguments(qt UNIX_COMMAND "${output}")
    run("${PKG_CONFIG}" --${what} tolvane)
    separate_arguments(flags UNIX_COMMAND "${output}")
    foreach(flag IN LISTS flags)
        if(flag MATCHES "^-[IL]" AND NOT flag IN_LIST qt)
            list(APPEND failures "pkg-config --${what} tolvane gives ${flag}")
        endif()
    endforeach()
endforeach()
if(NOT "-lTolvane" IN_LIST flags)
    list(APPEND failures "pkg-config --libs tolvane does not link -lTolvane: ${flags}")
endif()
if(failures)
    list(APPEND failures "from:\n${text}")
endif()
report_failures("tolvane.pc installed to /usr")
