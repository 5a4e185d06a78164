# The ELF checks read one readelf pass over every file they inspect, made
# once per test run by abi_readelf:
#
#   cmake -DREADELF=... -DFILES=a.so|b.o -DELF_DUMP=... -P elf.cmake
#
# and read back by the checks, which include this file, with elf_load(FILE).
# The names stay mangled: a demangled name can hold the brackets and
# semicolons that CMake's lists take apart.

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    cmake_minimum_required(VERSION 3.21)
    string(REPLACE "|" ";" FILES "${FILES}")
    # A section that a file lacks is warned about, not failed on.
    execute_process(COMMAND "${READELF}" -W --section-headers --program-headers --dynamic
            --relocs --syms --version-info --hex-dump=.qtversion ${FILES}
        RESULT_VARIABLE rc OUTPUT_VARIABLE dump ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "readelf failed (${rc}):\n${err}")
    endif()
    # Given more than one file, readelf heads the part of each with its name.
    list(LENGTH FILES count)
    if(count EQUAL 1)
        set(dump "\nFile: ${FILES}\n\n${dump}")
    endif()
    file(WRITE "${ELF_DUMP}" "${dump}")
    return()
endif()

# elf_load(FILE): FILE's part of ELF_DUMP, in the caller's scope:
#   elf_sections     the section header rows
#   elf_dynamic      the dynamic section
#   elf_segments     the program headers
#   elf_relocations  every relocation section
#   elf_needs        the versions required of other files
#   elf_qtversion    the hex dump of .qtversion, its rows without addresses
#   elf_dynsym, elf_symtab
#                    one entry per symbol, TYPE|BIND|SECTION|NAME, SECTION
#                    being the section's name or UND, ABS or COMMON, and NAME
#                    holding the version (name@VERSION) where one is given;
#                    elf_symtab is unset where the file was stripped
function(elf_load file)
    file(READ "${ELF_DUMP}" dump)
    string(FIND "${dump}" "\nFile: ${file}\n" start)
    if(start LESS 0)
        message(FATAL_ERROR "${ELF_DUMP} holds no part for ${file}")
    endif()
    string(SUBSTRING "${dump}" ${start} -1 part)
    string(SUBSTRING "${part}" 1 -1 part)
    string(FIND "${part}" "\nFile: " end)
    string(SUBSTRING "${part}" 0 ${end} part)

    # Each table is a heading line and the lines up to the next blank one.
    foreach(block
            "sections;Section Headers:" "dynamic;Dynamic section at" "segments;Program Headers:"
            "relocations;Relocation section" "needs;Version needs section"
            "qtversion;Hex dump of section '\\.qtversion'"
            "dynsym;Symbol table '\\.dynsym'" "symtab;Symbol table '\\.symtab'")
        list(GET block 0 name)
        list(GET block 1 heading)
        string(REGEX MATCHALL "\n${heading}[^\n]*\n([^\n]+\n)*" text "${part}")
        set(${name} "${text}")
    endforeach()

    string(REGEX MATCHALL "\n +0x[0-9a-f]+ (([0-9a-f]+ )+)" rows "${qtversion}")
    string(REGEX REPLACE "\n +0x[0-9a-f]+ " "" rows "${rows}")
    set(elf_qtversion "${rows}" PARENT_SCOPE)

    string(REGEX MATCHALL "\\[ *[0-9]+\\] +[^ \n]+" headers "${sections}")
    foreach(header IN LISTS headers)
        string(REGEX MATCH "\\[ *([0-9]+)\\] +([^ ]+)" _ "${header}")
        set(section_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
    endforeach()
    foreach(table dynsym symtab)
        if("${${table}}" STREQUAL "")
            unset(elf_${table} PARENT_SCOPE)
            continue()
        endif()
        string(REGEX MATCHALL "[^\n]+" rows "${${table}}")
        set(symbols "")
        foreach(row IN LISTS rows)
            # Num: Value Size Type Bind Vis Ndx Name, then in .dynsym the
            # version's index in parentheses; some processors add their own
            # flags to Vis in brackets.
            if(NOT row MATCHES "^ *[0-9]+: +[0-9a-f]+ +[0-9x]+ +([A-Z_]+) +([A-Z_]+) +[A-Z_]+( \\[[^]]*\\])? +([A-Z0-9]+) +([^ ]+)")
                continue()
            endif()
            set(symbol "${CMAKE_MATCH_1}|${CMAKE_MATCH_2}|${CMAKE_MATCH_4}|${CMAKE_MATCH_5}")
            set(section "${CMAKE_MATCH_4}")
            if(DEFINED section_${section})
                string(REPLACE "|${section}|" "|${section_${section}}|" symbol "${symbol}")
            endif()
            list(APPEND symbols "${symbol}")
        endforeach()
        set(elf_${table} "${symbols}" PARENT_SCOPE)
    endforeach()

    foreach(name sections dynamic segments relocations needs)
        set(elf_${name} "${${name}}" PARENT_SCOPE)
    endforeach()
endfunction()

# elf_symbol(ENTRY): sets type, bind, section and name from an entry of
# elf_dynsym or elf_symtab.
macro(elf_symbol entry)
    string(REPLACE "|" ";" _elf_fields "${entry}")
    list(GET _elf_fields 0 type)
    list(GET _elf_fields 1 bind)
    list(GET _elf_fields 2 section)
    list(GET _elf_fields 3 name)
endmacro()
