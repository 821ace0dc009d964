# Copies SOURCE to TARGET unless TARGET is there already: a file the user set
# for their own computer (the ports) is kept through every build.
if(NOT EXISTS "${TARGET}")
    configure_file("${SOURCE}" "${TARGET}" COPYONLY)
endif()
