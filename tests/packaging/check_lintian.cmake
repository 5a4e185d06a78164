# cmake -DLINTIAN=... -DPACKAGES_DIR=... -P check_lintian.cmake
#
# Runs lintian on the Debian packages that packaging_debian_packages made:
# an error or a warning fails, as Debian's archive would reject or flag it.

cmake_minimum_required(VERSION 3.21)

if(NOT LINTIAN)
    message("SKIPPED: lintian is not installed")
    return()
endif()

file(GLOB packages "${PACKAGES_DIR}/*.deb")
if(NOT packages)
    message(FATAL_ERROR "no packages in ${PACKAGES_DIR}")
endif()
# --allow-root: the suite may well run as root, in a container.
execute_process(COMMAND "${LINTIAN}" --allow-root --fail-on error,warning
        --tag-display-limit 0 ${packages}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message(STATUS "lintian ${packages}:\n${out}${err}")
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "lintian exited with ${rc}")
endif()
