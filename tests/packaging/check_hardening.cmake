# cmake -DPACKAGES_DIR=... -DBUILD_DIR=... -DDPKG_DEB=... -DHARDENING_CHECK=... -P ...
#
# The library and the tool in the Debian packages carry the hardening flags.
# hardening-check reads the binaries; two of its checks cannot decide here,
# so the compile lines of the build that made the packages show those flags
# instead. Its fortify check finds only the memcpy and memmove of Qt's inline
# copies, whose sizes no compiler knows; its control-flow check needs a C
# runtime built with the marking, and Debian 12's is not.

cmake_minimum_required(VERSION 3.21)

include("${CMAKE_CURRENT_LIST_DIR}/../run.cmake")

set(failures "")

set(root "${PACKAGES_DIR}/hardening")
file(REMOVE_RECURSE "${root}")
file(GLOB debs "${PACKAGES_DIR}/libtolvane[0-9]*_*.deb" "${PACKAGES_DIR}/tolvane_*.deb")
foreach(deb IN LISTS debs)
    run("${DPKG_DEB}" --extract "${deb}" "${root}")
endforeach()
file(GLOB_RECURSE binaries "${root}/usr/lib/*/libTolvane.so.*.*.*" "${root}/usr/bin/tolvane")
list(LENGTH binaries count)
if(count LESS 1)
    message(FATAL_ERROR "no library or tool in ${PACKAGES_DIR}: ${debs}")
endif()
# Newer releases check for AArch64's branch protection on every
# architecture; this test runs on x86, whose counterpart is the control-flow
# protection above.
set(options --nofortify --nocfprotection)
# --help ends with status 1.
execute_process(COMMAND "${HARDENING_CHECK}" --help RESULT_VARIABLE rc OUTPUT_VARIABLE help)
if(NOT rc MATCHES "^[01]$" OR NOT help MATCHES "--nofortify")
    message(FATAL_ERROR "${HARDENING_CHECK} --help failed (${rc}):\n${help}")
endif()
if(help MATCHES "--nobranchprotection")
    list(APPEND options --nobranchprotection)
endif()
execute_process(COMMAND "${HARDENING_CHECK}" ${options} ${binaries}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message(STATUS "hardening-check:\n${out}${err}")
if(NOT rc EQUAL 0)
    list(APPEND failures "hardening-check failed (${rc})")
endif()

# What the compiler was told for each of the library's and the tool's
# sources.
file(READ "${BUILD_DIR}/compile_commands.json" commands)
string(JSON entries LENGTH "${commands}")
math(EXPR last "${entries} - 1")
set(checked 0)
foreach(index RANGE ${last})
    string(JSON file GET "${commands}" ${index} file)
    if(NOT file MATCHES "/(src|tools/tolvane)/[^/]+\\.cpp$")
        continue()
    endif()
    string(JSON command GET "${commands}" ${index} command)
    set(missing "")
    foreach(flag -fstack-protector-strong -fcf-protection -D_FORTIFY_SOURCE=2 "-O[1-3s]")
        if(NOT command MATCHES " ${flag}( |$)")
            list(APPEND missing "${flag}")
        endif()
    endforeach()
    if(missing)
        list(JOIN missing " " missing)
        list(APPEND failures "${file} is compiled without ${missing}: ${command}")
    endif()
    math(EXPR checked "${checked} + 1")
endforeach()
if(checked EQUAL 0)
    list(APPEND failures "no compile command in ${BUILD_DIR} for src/ or tools/tolvane/")
endif()

report_failures("hardening")
