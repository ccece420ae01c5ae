# LLVM's linker where it is installed: it links a test program in a fifth of
# the time the default one takes, and a build links over a hundred of them.
option(TAVRO_LLD "Link with LLVM's linker (ld.lld) when it is installed" ON)
if(TAVRO_LLD)
    find_program(TAVRO_LLD_PROGRAM ld.lld)
endif()

# Warnings and sanitizer flags for every target of the project.
function(tavro_target_defaults target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    if(TAVRO_LLD AND TAVRO_LLD_PROGRAM)
        target_link_options(${target} PRIVATE -fuse-ld=lld)
    endif()
    target_compile_definitions(${target} PRIVATE QT_NO_CAST_FROM_BYTEARRAY QT_DEPRECATED_WARNINGS)
    if(TAVRO_SANITIZE)
        # Line tables are all a sanitizer's report needs of the debug
        # information, at a fraction of the compile and link time.
        target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined
            $<$<CXX_COMPILER_ID:Clang>:-gline-tables-only>)
        target_link_options(${target} PRIVATE -fsanitize=address,undefined)
    endif()
endfunction()

# The Qt headers that most files include (cmake/tavro_pch.h) are compiled once
# per build, by the anchor target tavro_qt_pch, and every library, program and
# test made by the functions below reuses that one header image instead of
# parsing QtCore and the widgets again in each file. The anchor defines only
# what every target defines (QT_CORE_LIB and the project's own switches): a
# compiler refuses an image made with a switch the reusing file lacks. Fuzz
# targets, with instrumentation flags of their own, compile as before.
#
# Only clang: its header image loads in a moment, and it shortens the
# sanitizer build by a fifth. GCC's image of the same headers is 200 MB and
# takes over a second to load into every file, as long as parsing what most
# files need: measured, it made the normal build slower, not faster.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(pch_default ON)
else()
    set(pch_default OFF)
endif()
option(TAVRO_PCH "Precompile the Qt headers once for the whole build" ${pch_default})
if(TAVRO_PCH)
    add_library(tavro_qt_pch STATIC ${PROJECT_SOURCE_DIR}/cmake/tavro_pch.cpp)
    target_link_libraries(tavro_qt_pch PRIVATE Qt5::Core)
    foreach(module Gui Widgets Sql)
        target_include_directories(tavro_qt_pch PRIVATE $<TARGET_PROPERTY:Qt5::${module},INTERFACE_INCLUDE_DIRECTORIES>)
    endforeach()
    set_target_properties(tavro_qt_pch PROPERTIES AUTOMOC OFF)
    tavro_target_defaults(tavro_qt_pch)
    target_precompile_headers(tavro_qt_pch PRIVATE ${PROJECT_SOURCE_DIR}/cmake/tavro_pch.h)
endif()

function(tavro_use_pch target)
    if(TAVRO_PCH)
        target_precompile_headers(${target} REUSE_FROM tavro_qt_pch)
    endif()
endfunction()

# Coverage feedback for a fuzz target in a library the program uses too. The
# instrumentation is part of what a header image is compiled for, so such a
# library compiles without the shared one.
function(tavro_fuzz_coverage target)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
    set_target_properties(${target} PROPERTIES DISABLE_PRECOMPILE_HEADERS ON)
endfunction()

# A library's files compile together, a few at a time: Qt's headers are then
# read once per batch instead of once per file, which halves the time of a
# build from scratch. File-local names must then be unique within a library
# (a clash is a compile error, and the build catches it). A developer who
# edits one file often may turn it off (-DTAVRO_UNITY=OFF).
option(TAVRO_UNITY "Compile the files of each library and test together" ON)
function(tavro_use_unity target)
    if(TAVRO_UNITY)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    endif()
endfunction()

# tavro_add_library(NAME SOURCES ... LIBS ...)
function(tavro_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    tavro_target_defaults(${name})
    tavro_use_pch(${name})
    tavro_use_unity(${name})
endfunction()

# tavro_add_test(NAME SOURCES ... LIBS ... [TIMEOUT seconds] [LABELS ...])
# Every test executable gets a folder of its own, which is its application
# folder: fixture databases go to <folder>/data/tavro.db without clashing with
# tests that run in parallel.
function(tavro_add_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt5::Test)
    tavro_target_defaults(${name})
    tavro_use_pch(${name})
    tavro_use_unity(${name})
    # A test's own code needs neither the optimiser nor more debug
    # information than the lines of a backtrace (the code under test keeps
    # its own flags): together they are a third of its compile time.
    target_compile_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O1 -g1>)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/${name})
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests/${name})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TAVRO_BUILD_DIR=${CMAKE_BINARY_DIR};TAVRO_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
    if(ARG_LABELS)
        set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
    endif()
    foreach(entry ${TAVRO_TEST_COSTS})
        if(entry MATCHES "^${name}=(.+)$")
            set_tests_properties(${name} PROPERTIES COST ${CMAKE_MATCH_1})
        endif()
    endforeach()
endfunction()

# tavro_fuzz_leak_checks(TEST [QT_STACKS])
# A fuzz run detects leaks whatever the sanitizer options of the whole test
# run say (build.sh turns leak detection off for the programs under test), with
# the suppressions of leaks that are Qt's own (cmake/lsan-suppressions.txt).
# QT_STACKS: the target's allocations go through Qt, which is built without
# frame pointers; only the full unwinder records the Qt frames a suppression
# names, at the cost of a slower run.
function(tavro_fuzz_leak_checks test)
    cmake_parse_arguments(ARG "QT_STACKS" "" "" ${ARGN})
    set(asan detect_leaks=1)
    if(ARG_QT_STACKS)
        string(APPEND asan :fast_unwind_on_malloc=0)
    endif()
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
        "ASAN_OPTIONS=${asan}"
        "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan-suppressions.txt:print_suppressions=0")
endfunction()
