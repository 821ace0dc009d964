# Shared build helpers.

function(bw_add_subdirectory_if_present dir)
    if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
        add_subdirectory(${CMAKE_SOURCE_DIR}/${dir} ${CMAKE_BINARY_DIR}/${dir})
    endif()
endfunction()

# Warnings are errors on our own code.
function(bw_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-unused-parameter)
    if(BW_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# bw_add_library(name SOURCES ... LIBS ... [INCLUDE_DIRS ...] [SANITIZED])
# A library of one folder; its folder is on the include path of its users.
# SANITIZED also builds name_asan with AddressSanitizer and
# UndefinedBehaviorSanitizer, linking the _asan twins of our own libraries, for
# the fuzz corpus replays.
set(BW_SANITIZE_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
if(BW_LIBFUZZER)
    # The libraries under test carry libFuzzer's coverage instrumentation too,
    # or the fuzzers would be blind to the code they exercise.
    list(APPEND BW_SANITIZE_FLAGS -fsanitize=fuzzer-no-link)
    # scripts/run_fuzzers.sh reads this list: one "name corpus" line per fuzzer.
    file(WRITE ${CMAKE_BINARY_DIR}/fuzzers.txt "")
endif()
function(bw_add_library name)
    cmake_parse_arguments(A "SANITIZED" "" "SOURCES;LIBS;INCLUDE_DIRS" ${ARGN})
    add_library(${name} STATIC ${A_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${A_INCLUDE_DIRS})
    target_link_libraries(${name} PUBLIC ${A_LIBS})
    bw_warnings(${name})
    if(A_SANITIZED AND BW_BUILD_FUZZ)
        set(libs "")
        foreach(lib ${A_LIBS})
            if(TARGET ${lib}_asan)
                list(APPEND libs ${lib}_asan)
            else()
                list(APPEND libs ${lib})
            endif()
        endforeach()
        add_library(${name}_asan STATIC EXCLUDE_FROM_ALL ${A_SOURCES})
        target_include_directories(${name}_asan PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${A_INCLUDE_DIRS})
        target_link_libraries(${name}_asan PUBLIC ${libs})
        target_compile_options(${name}_asan PUBLIC ${BW_SANITIZE_FLAGS})
        target_link_options(${name}_asan PUBLIC ${BW_SANITIZE_FLAGS})
        bw_warnings(${name}_asan)
    endif()
endfunction()

# bw_add_fuzz(name SOURCES ... LIBS ... CORPUS dir)
# A libFuzzer entry point (LLVMFuzzerTestOneInput). In the ordinary build it is
# linked with a plain driver, under the sanitizers, and registered with CTest to
# replay its corpus; with BW_LIBFUZZER (a clang build, scripts/run_fuzzers) it is
# a real fuzzer.
function(bw_add_fuzz name)
    cmake_parse_arguments(A "" "CORPUS" "SOURCES;LIBS" ${ARGN})
    set(libs "")
    foreach(lib ${A_LIBS})
        if(TARGET ${lib}_asan)
            list(APPEND libs ${lib}_asan)
        else()
            list(APPEND libs ${lib})
        endif()
    endforeach()
    if(BW_LIBFUZZER)
        add_executable(${name} ${A_SOURCES})
        target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
        target_link_libraries(${name} PRIVATE ${libs})
        if(TARGET bw_installed_data)
            add_dependencies(${name} bw_installed_data)
        endif()
        file(APPEND ${CMAKE_BINARY_DIR}/fuzzers.txt "${name} ${A_CORPUS}\n")
        if(NOT TARGET bw_fuzzers)
            add_custom_target(bw_fuzzers)
        endif()
        add_dependencies(bw_fuzzers ${name})
    else()
        add_executable(${name} ${A_SOURCES} ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
        target_compile_options(${name} PRIVATE ${BW_SANITIZE_FLAGS})
        target_link_options(${name} PRIVATE ${BW_SANITIZE_FLAGS})
        target_link_libraries(${name} PRIVATE ${libs})
        bw_warnings(${name})
        if(TARGET bw_installed_data)
            add_dependencies(${name} bw_installed_data)
        endif()
        add_test(NAME ${name} COMMAND ${name} ${A_CORPUS})
        set(home ${CMAKE_BINARY_DIR}/test_homes/${name})
        file(MAKE_DIRECTORY ${home}/.local/share ${home}/Desktop)
        set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 600
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HOME=${home};XDG_DATA_HOME=${home}/.local/share;ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/fuzz/lsan.supp")
    endif()
endfunction()

# bw_add_test(name SOURCES ... LIBS ... [TIMEOUT secs] [LABELS ...])
# One QtTest executable, registered with CTest, headless, with a private user
# data folder (HOME and XDG folders) so no test sees another's files.
function(bw_add_test name)
    cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${A_SOURCES})
    target_link_libraries(${name} PRIVATE Qt5::Test ${A_LIBS})
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    bw_warnings(${name})
    if(TARGET bw_installed_data)
        add_dependencies(${name} bw_installed_data)
    endif()
    add_test(NAME ${name} COMMAND ${name})
    set(home ${CMAKE_BINARY_DIR}/test_homes/${name})
    if(NOT A_TIMEOUT)
        set(A_TIMEOUT 300)
    endif()
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${A_TIMEOUT}
        LABELS "${A_LABELS}"
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HOME=${home};XDG_DATA_HOME=${home}/.local/share;XDG_CONFIG_HOME=${home}/.config;XDG_CACHE_HOME=${home}/.cache;XDG_RUNTIME_DIR=${home}/runtime;BW_TEST_HOME=${home}")
    file(MAKE_DIRECTORY ${home}/.local/share ${home}/.config ${home}/Desktop ${home}/runtime)
    file(CHMOD ${home}/runtime PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endfunction()
