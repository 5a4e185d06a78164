# Helpers of both the tests and the benchmarks, included by each.
include_guard(GLOBAL)

# deepvalues.h: values and texts as deep as Qt's parser reads.
add_library(tolvane_deepvalues INTERFACE)
target_include_directories(tolvane_deepvalues INTERFACE "${CMAKE_CURRENT_LIST_DIR}")
target_link_libraries(tolvane_deepvalues INTERFACE TolvaneShared Qt6::Core)

# The malloc replacement of allochook.h, as the target tolvane_allochook:
# linked by tst_allocation and by bench/bench_heap. An object library, so that
# the replacement is always linked in, not only when the program calls it.
# Defined only where it can work: on glibc, whose allocator it wraps, and
# without a sanitizer, which replaces malloc itself.
include(CheckFunctionExists)
include(CheckSymbolExists)

# glibc's allocator under its own names, declared in no header.
check_function_exists(__libc_memalign TOLVANE_HAVE_LIBC_ALLOCATOR)
check_symbol_exists(malloc_usable_size malloc.h TOLVANE_HAVE_MALLOC_USABLE_SIZE)
check_symbol_exists(backtrace execinfo.h TOLVANE_HAVE_BACKTRACE)

if(TOLVANE_HAVE_LIBC_ALLOCATOR AND TOLVANE_HAVE_MALLOC_USABLE_SIZE AND TOLVANE_HAVE_BACKTRACE
        AND NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
    add_library(tolvane_allochook OBJECT
        "${CMAKE_CURRENT_LIST_DIR}/allochook.h" "${CMAKE_CURRENT_LIST_DIR}/allochook.cpp")
    target_include_directories(tolvane_allochook INTERFACE "${CMAKE_CURRENT_LIST_DIR}")
    # Keep the frame pointers that backtrace() follows, and the unwind
    # tables that it reads: 32-bit ARM's unwinder stops at a function that
    # cannot throw, as malloc cannot, unless the function has them.
    target_compile_options(tolvane_allochook PRIVATE -fno-omit-frame-pointer -funwind-tables)
endif()
