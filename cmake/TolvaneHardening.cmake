# Debian's hardening flags for the project's own binaries, in every build
# rather than only in packages, so that a plain cmake user gets them too:
# a stack protector, stack clash protection, control-flow protection,
# _FORTIFY_SOURCE in the optimised configurations (it needs -O), read-only
# relocations bound at load, and a position-independent tool.

include(CheckCXXCompilerFlag)
include(CheckPIESupported)

if(WIN32)
    # MinGW's binutils set these by default since 2.36; said here so that an
    # older linker or other flags cannot leave them out. MSVC's link.exe
    # sets them by default.
    if(MINGW)
        add_link_options(LINKER:--dynamicbase LINKER:--nxcompat LINKER:--high-entropy-va)
    endif()
    return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    return()
endif()

set(CMAKE_POSITION_INDEPENDENT_CODE ON)
check_pie_supported(LANGUAGES CXX)

add_compile_options(-fstack-protector-strong)
# -fcf-protection on x86, -mbranch-protection on AArch64: each compiler
# takes the one for its target.
foreach(_flag -fstack-clash-protection -fcf-protection -mbranch-protection=standard)
    string(MAKE_C_IDENTIFIER "TOLVANE_HAS${_flag}" _var)
    check_cxx_compiler_flag(${_flag} ${_var})
    if(${_var})
        add_compile_options(${_flag})
    endif()
endforeach()

# The sanitizers replace the functions that _FORTIFY_SOURCE would check, and
# a level set by hand wins.
string(TOUPPER "CMAKE_CXX_FLAGS_${CMAKE_BUILD_TYPE}" _config_flags)
if(NOT "${CMAKE_CXX_FLAGS} ${${_config_flags}}" MATCHES "-fsanitize=|_FORTIFY_SOURCE")
    # -U first: some compilers define a level of their own.
    add_compile_options("$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
endif()

if(NOT APPLE)
    add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
