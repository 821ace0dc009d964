# The connections dialog in a main window of its own; connecting goes to the
# loopback test server.
bw_add_test(test_connections
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_connections.cpp
    LIBS editor_units bw_test_support)
