# pc_prefix(FILE OUT): the prefix that the pkg-config file FILE names, with
# ${pcfiledir} taken as pkg-config takes it, the file's own folder.
function(pc_prefix file out)
    file(READ "${file}" pc)
    set(prefix "")
    if(pc MATCHES "(^|\n)prefix=([^\n]*)")
        get_filename_component(dir "${file}" DIRECTORY)
        string(REPLACE "\${pcfiledir}" "${dir}" prefix "${CMAKE_MATCH_2}")
        get_filename_component(prefix "${prefix}" ABSOLUTE)
    endif()
    set(${out} "${prefix}" PARENT_SCOPE)
endfunction()
