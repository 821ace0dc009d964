# Shared build helpers.

function(bw_add_subdirectory_if_present dir)
    if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
        add_subdirectory(${CMAKE_SOURCE_DIR}/${dir} ${CMAKE_BINARY_DIR}/${dir})
    endif()
endfunction()

# The editor's allocator. glibc's malloc gathers freed small blocks in passes
# that grow faster than the blocks: a sort of 10,000 found rows frees 140,000
# model indexes, and took twice as long as under jemalloc, whose frees stay
# where they were made. Linked whether or not the program calls malloc itself,
# so a linker dropping unused libraries keeps it. The sanitizer builds keep
# their own allocator.
add_library(bw_allocator INTERFACE)
if(BW_JEMALLOC AND NOT BW_LIBFUZZER)
    find_library(BW_JEMALLOC_LIBRARY NAMES jemalloc)
    if(NOT BW_JEMALLOC_LIBRARY)
        message(FATAL_ERROR "jemalloc not found: install libjemalloc-dev (scripts/install_deps.sh does), "
                            "or configure with -DBW_JEMALLOC=OFF")
    endif()
    target_link_libraries(bw_allocator INTERFACE "-Wl,--push-state,--no-as-needed" ${BW_JEMALLOC_LIBRARY}
                          "-Wl,--pop-state")
    set(BW_JEMALLOC_LINKED ON)
endif()

# Code that only checks the product (the tests, and the sanitized twins that
# replay the fuzz corpora) is compiled at -O1 in an optimised build: a quarter
# less compile time, and the sanitizers' own advice. The product itself keeps
# the build type's level.
function(bw_quick_optimise target)
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O1>)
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
        bw_quick_optimise(${name}_asan)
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
    # OPTIONS: libFuzzer flags of this target, after the script's own, such
    # as a time-out and memory limits its inputs must stay under.
    cmake_parse_arguments(A "" "CORPUS" "SOURCES;LIBS;OPTIONS" ${ARGN})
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
        list(JOIN A_OPTIONS " " options)
        file(APPEND ${CMAKE_BINARY_DIR}/fuzzers.txt "${name} ${A_CORPUS} ${options}\n")
        if(NOT TARGET bw_fuzzers)
            add_custom_target(bw_fuzzers)
        endif()
        add_dependencies(bw_fuzzers ${name})
    else()
        add_executable(${name} ${A_SOURCES} ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
        target_compile_options(${name} PRIVATE ${BW_SANITIZE_FLAGS})
        bw_quick_optimise(${name})
        target_link_options(${name} PRIVATE ${BW_SANITIZE_FLAGS})
        # The page libraries are linked plain here, and would pull the plain
        # widgets in with them: the sanitized widgets come right after them on
        # the link line, so the form controls every page builds (and destroys)
        # are checked in the replays too.
        if(TARGET bw4classes_widgets_asan)
            list(APPEND libs bw4classes_widgets_asan)
        endif()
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

# The CTest label of a test folder: its area, from the path below tests/.
function(bw_test_label out)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
    if(rel MATCHES "^bw4classes/core")
        set(label core)
    elseif(rel MATCHES "^bw4classes/local_link")
        set(label link)
    elseif(rel MATCHES "^bw4classes/widgets")
        set(label widgets)
    elseif(rel MATCHES "^bw4classes/")
        set(label screens)
    elseif(rel MATCHES "^bw4database")
        set(label database)
    elseif(rel MATCHES "^editor")
        set(label editor)
    elseif(rel MATCHES "^build_utility")
        set(label build)
    elseif(rel MATCHES "^browser")
        set(label browser)
    elseif(rel MATCHES "^support")
        set(label support)
    elseif(rel MATCHES "^installed")
        set(label installed)
    else()
        message(FATAL_ERROR "No test area for tests/${rel}")
    endif()
    set(${out} ${label} PARENT_SCOPE)
endfunction()

# bw_add_test(tst_name [SOURCES extra ...] [LIBS ...] [TIMEOUT secs]
#             [HELPERS program ...] [DEFINES NAME=value ...])
# One QtTest executable built from tst_name.cpp in the calling folder (plus any
# extra sources), registered with CTest under the same name and labelled with
# its folder's area (ctest -L editor). Headless, with a private user data folder
# (HOME and XDG folders) so no test sees another's files. HELPERS are programs
# the test starts; they are built before it.
function(bw_add_test name)
    cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;LIBS;HELPERS;DEFINES" ${ARGN})
    if(NOT name MATCHES "^tst_")
        message(FATAL_ERROR "Test ${name}: tests are named tst_<class or area>")
    endif()
    bw_test_label(label)
    add_executable(${name} ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp ${A_SOURCES})
    target_link_libraries(${name} PRIVATE Qt5::Test ${A_LIBS})
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    bw_quick_optimise(${name})
    if(A_DEFINES)
        target_compile_definitions(${name} PRIVATE ${A_DEFINES})
    endif()
    bw_warnings(${name})
    foreach(data bw_installed_data bw_pdb_seed_data bw4image)
        if(TARGET ${data})
            add_dependencies(${name} ${data})
        endif()
    endforeach()
    foreach(helper ${A_HELPERS})
        add_dependencies(${name} ${helper})
    endforeach()
    add_test(NAME ${name} COMMAND ${name})
    if(NOT A_TIMEOUT)
        set(A_TIMEOUT 300)
    endif()
    bw_test_environment(${name} ${name} ${label} ${A_TIMEOUT})
endfunction()

# The private home, headless platform, label and time-out of a registered test.
# QtTest's own watchdog (5 minutes by default) is given the same time-out, so
# that a test registered with a longer one is not stopped short under load.
function(bw_test_environment test home_name label timeout)
    set(home ${CMAKE_BINARY_DIR}/test_homes/${home_name})
    set_tests_properties(${test} PROPERTIES
        TIMEOUT ${timeout}
        LABELS ${label}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HOME=${home};XDG_DATA_HOME=${home}/.local/share;XDG_CONFIG_HOME=${home}/.config;XDG_CACHE_HOME=${home}/.cache;XDG_RUNTIME_DIR=${home}/runtime;BW_TEST_HOME=${home};QTEST_FUNCTION_TIMEOUT=${timeout}000")
    # The editor's tests stop where the window's thread does picture work
    # while a view shows the scene (bw_window_work).
    if(label STREQUAL "editor")
        set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "BW_WINDOW_WORK_CHECK=1")
    endif()
    file(MAKE_DIRECTORY ${home}/.local/share ${home}/.config ${home}/Desktop ${home}/runtime)
    file(CHMOD ${home}/runtime PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endfunction()

# bw_add_platform_run(tst_name platform function ...)
# Runs the named functions of a test already added once more on another Qt
# platform, on a private virtual X server (xvfb-run), with a home of its own.
function(bw_add_platform_run name platform)
    bw_test_label(label)
    set(test ${name}_${platform})
    add_test(NAME ${test} COMMAND xvfb-run -a -s "-screen 0 1400x1000x24"
        $<TARGET_FILE:${name}> -platform ${platform} ${ARGN})
    bw_test_environment(${test} ${test} ${label} 300)
endfunction()

# bw_add_locale_run(tst_name locale [TIMEOUT secs])
# Runs a test already added once more with LANG set to the locale (such as
# en_US.UTF-8), with a home of its own. The toolkit takes its locale's dates
# and numbers from LANG, so the locale need not be generated on the machine.
function(bw_add_locale_run name locale)
    cmake_parse_arguments(A "" "TIMEOUT" "" ${ARGN})
    if(NOT A_TIMEOUT)
        set(A_TIMEOUT 300)
    endif()
    bw_test_label(label)
    string(REGEX REPLACE "[^A-Za-z0-9_]" "_" suffix ${locale})
    set(test ${name}_${suffix})
    add_test(NAME ${test} COMMAND ${name})
    bw_test_environment(${test} ${test} ${label} ${A_TIMEOUT})
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "LANG=${locale};LC_ALL=;LC_TIME=;LC_NUMERIC=;LC_MESSAGES=")
endfunction()

# bw_add_test_helper(name SOURCES ... [LIBS ...])
# A program a test starts (a child to kill, a writer to crash); its sources sit
# in the area's helpers/ folder. Named on the test's line with HELPERS.
function(bw_add_test_helper name)
    cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${A_SOURCES})
    target_link_libraries(${name} PRIVATE ${A_LIBS})
    bw_warnings(${name})
    if(TARGET bw_installed_data)
        add_dependencies(${name} bw_installed_data)
    endif()
endfunction()
