# stand_in_qt(DIR VERSION): writes into DIR a CMake package Qt6 that says it
# is Qt VERSION and gives an empty Qt6::Core, for configurations that must
# stop at the Qt release they find rather than at anything else.
function(stand_in_qt dir version)
    file(WRITE "${dir}/Qt6Config.cmake" "set(Qt6_FOUND TRUE)
if(NOT TARGET Qt6::Core)
    add_library(Qt6::Core INTERFACE IMPORTED)
endif()
")
    file(WRITE "${dir}/Qt6ConfigVersion.cmake" "
set(PACKAGE_VERSION ${version})
set(PACKAGE_VERSION_COMPATIBLE FALSE)
if(PACKAGE_FIND_VERSION_MAJOR EQUAL 6 AND NOT PACKAGE_FIND_VERSION VERSION_GREATER PACKAGE_VERSION)
    set(PACKAGE_VERSION_COMPATIBLE TRUE)
endif()
")
endfunction()

# configure_against_older_qt(RELEASE PATTERN SOURCE ARGUMENT...): configures
# SOURCE in WORK_DIR/build against a stand-in Qt one minor release older
# than RELEASE (6.8 gives 6.7.0), written into WORK_DIR/Qt6, with every other
# Qt out of reach; fails unless configuring stops with an error that matches
# PATTERN.
function(configure_against_older_qt release pattern source)
    string(REGEX MATCH "^([0-9]+)\\.([0-9]+)$" _ "${release}")
    math(EXPR below "${CMAKE_MATCH_2} - 1")
    set(old "${CMAKE_MATCH_1}.${below}.0")
    stand_in_qt("${WORK_DIR}/Qt6" "${old}")
    execute_process(COMMAND "${CMAKE_COMMAND}" -S "${source}" -B "${WORK_DIR}/build" ${ARGN}
            -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF -DCMAKE_FIND_USE_SYSTEM_ENVIRONMENT_PATH=OFF
            -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(rc EQUAL 0)
        message(FATAL_ERROR "configuring against Qt ${old} succeeded:\n${out}${err}")
    endif()
    string(REGEX REPLACE "[ \n]+" " " text "${err}")
    if(NOT text MATCHES "${pattern}")
        message(FATAL_ERROR "configuring against Qt ${old} stopped for another reason:\n${err}")
    endif()
endfunction()
