# The Debian package that holds a Qt Core library file: libqt6core6 on
# Debian 12, libqt6core6t64 since time_t became 64 bits wide. Sets OUT to
# FALLBACK where dpkg does not know the file. Used by the packaging and by
# its test, in configure and in script mode.
function(tolvane_qtcore_package out qtcore_file fallback)
    set(package "${fallback}")
    find_program(TOLVANE_DPKG_QUERY dpkg-query)
    mark_as_advanced(TOLVANE_DPKG_QUERY)
    if(TOLVANE_DPKG_QUERY)
        get_filename_component(file "${qtcore_file}" REALPATH)
        execute_process(COMMAND "${TOLVANE_DPKG_QUERY}" --search "${file}"
            OUTPUT_VARIABLE owner ERROR_QUIET)
        if(owner MATCHES "^([^:, ]+)")
            set(package "${CMAKE_MATCH_1}")
        endif()
    endif()
    set(${out} "${package}" PARENT_SCOPE)
endfunction()
