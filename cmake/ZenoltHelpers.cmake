# Helpers shared by every folder's CMakeLists.txt.

# zenolt_warnings(TARGET): the project's warning set; every warning is an error.
function(zenolt_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# zenolt_library(NAME SOURCES... [LIBS ...]): a static library with the project's warnings.
function(zenolt_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES} ${ARG_UNPARSED_ARGUMENTS})
    zenolt_warnings(${name})
    if(ARG_LIBS)
        target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    endif()
    # Only libraries that link Qt themselves need moc; the engines skip the scan.
    if(NOT "${ARG_LIBS}" MATCHES "Qt6::")
        set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTORCC OFF)
    endif()
endfunction()

# zenolt_test(NAME SOURCES... [LIBS ...] [LABELS ...] [ENV ...]): a GoogleTest program whose
# cases are registered with CTest one by one.
include(GoogleTest)
find_package(GTest REQUIRED)
function(zenolt_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
    add_executable(${name} ${ARG_SOURCES} ${ARG_UNPARSED_ARGUMENTS})
    zenolt_warnings(${name})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} zenolt_test_support GTest::gtest GTest::gmock
                                          GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE
        ZENOLT_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
        ZENOLT_SHARED_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/data")
    set(props ENVIRONMENT "${ARG_ENV}")
    if(ARG_LABELS)
        list(APPEND props LABELS "${ARG_LABELS}")
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES ${props})
endfunction()

# zenolt_fuzzer(NAME SOURCES... LIBS ... [CORPUS DIR]): a libFuzzer target, run by CTest for a
# short time over its corpus (label "fuzz"). Only in ZENOLT_FUZZ builds.
function(zenolt_fuzzer name)
    if(NOT ZENOLT_FUZZ)
        return()
    endif()
    cmake_parse_arguments(ARG "" "CORPUS;SECONDS" "SOURCES;LIBS" ${ARGN})
    if(NOT ARG_SECONDS)
        set(ARG_SECONDS 30)
    endif()
    add_executable(${name} ${ARG_SOURCES} ${ARG_UNPARSED_ARGUMENTS})
    target_compile_options(${name} PRIVATE -Wall -Wextra -Werror)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_dependencies(fuzzers ${name})
    set(work "${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus")
    set(seeds "")
    if(ARG_CORPUS)
        set(seeds "${ARG_CORPUS}")
    endif()
    add_test(NAME ${name}
             COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
                     sh -c "mkdir -p '${work}' && exec '$<TARGET_FILE:${name}>' -max_total_time=${ARG_SECONDS} -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 '${work}' ${seeds}")
    set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 600)
endfunction()

# zenolt_add_subsystem_folders(): adds every folder below the current one that holds a
# CMakeLists.txt (tests/, bench/ and fuzz/ keep one folder per subsystem).
macro(zenolt_add_subsystem_folders)
    file(GLOB _subsystems LIST_DIRECTORIES true RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}"
         "${CMAKE_CURRENT_SOURCE_DIR}/*")
    list(SORT _subsystems)
    foreach(_subsystem IN LISTS _subsystems)
        if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${_subsystem}/CMakeLists.txt")
            add_subdirectory(${_subsystem})
        endif()
    endforeach()
endmacro()
