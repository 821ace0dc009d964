# The editor started as a program; cases that close windows run it on a
# private Xvfb display, reached through Xlib.
find_package(X11 REQUIRED)
bw_add_test(test_main_window_process
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_main_window_process.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/main_window_fixture.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/x_session.cpp
    LIBS bw4classes_core Qt5::Network Qt5::Gui X11::X11
    TIMEOUT 600)
target_compile_definitions(test_main_window_process PRIVATE BW_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
add_dependencies(test_main_window_process bw4editor)
if(TARGET bw_pdb_seed_data)
    add_dependencies(test_main_window_process bw_pdb_seed_data)
endif()
