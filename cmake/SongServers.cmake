# kov_check_song_servers(VARIABLE...): stops the configure step when a built-in
# song server is one the game would refuse. The check is the game's own rule
# (src/net/songserverrule.h), built and run here, so the two never differ.
set(_kov_song_server_rule_dir ${CMAKE_CURRENT_LIST_DIR}/../src/net)

function(kov_check_song_servers)
    set(checker ${CMAKE_BINARY_DIR}/CMakeFiles/kov-check-song-server)
    unset(_kov_checker_built CACHE)
    try_compile(_kov_checker_built ${CMAKE_BINARY_DIR}/CMakeFiles/kov-check-song-server-build
        SOURCES ${_kov_song_server_rule_dir}/checksongserver.cpp
        CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${_kov_song_server_rule_dir}"
        CXX_STANDARD 20
        CXX_STANDARD_REQUIRED ON
        OUTPUT_VARIABLE output
        COPY_FILE ${checker})
    if(NOT _kov_checker_built)
        message(FATAL_ERROR "The song-server check did not build:\n${output}")
    endif()
    foreach(server IN LISTS ARGN)
        execute_process(COMMAND ${checker} "${${server}}"
                        RESULT_VARIABLE refused OUTPUT_VARIABLE why OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT refused EQUAL 0)
            message(FATAL_ERROR "${server}: ${why}")
        endif()
    endforeach()
endfunction()
