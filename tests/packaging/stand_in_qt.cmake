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
