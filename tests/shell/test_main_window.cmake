# The main window in the test's own process, over a program folder of its own.
bw_add_test(test_main_window
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_main_window.cpp ${CMAKE_CURRENT_SOURCE_DIR}/main_window_fixture.cpp
    LIBS editor_units)
