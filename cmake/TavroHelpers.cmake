# Warnings and sanitizer flags for every target of the project.
function(tavro_target_defaults target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    target_compile_definitions(${target} PRIVATE QT_NO_CAST_FROM_BYTEARRAY QT_DEPRECATED_WARNINGS)
    if(TAVRO_SANITIZE)
        target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
        target_link_options(${target} PRIVATE -fsanitize=address,undefined)
    endif()
endfunction()

# tavro_add_library(NAME SOURCES ... LIBS ...)
function(tavro_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    tavro_target_defaults(${name})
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
