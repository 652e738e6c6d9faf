# The viewer benchmarks, built inside the client's own configuration so that the viewer library
# is configured exactly as in the client's build: scripts/bench passes this file as
# CMAKE_PROJECT_omclient_INCLUDE, and the target is defined once the top-level folder is done.
function(om_add_viewerbench)
    set(bench ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
    set(tests ${bench}/../tests/viewer)
    add_executable(viewerbench
        ${bench}/viewerbench.cpp
        ${bench}/benchtable.cpp ${bench}/benchtable.h
        ${bench}/decoderbench.cpp ${bench}/decoderbench.h
        ${bench}/distribution.cpp ${bench}/distribution.h
        ${bench}/livestreamserver.cpp ${bench}/livestreamserver.h
        ${bench}/mosaic.cpp ${bench}/mosaic.h
        ${bench}/mosaicbench.cpp ${bench}/mosaicbench.h
        ${bench}/processstats.cpp ${bench}/processstats.h
        ${bench}/soakbench.cpp ${bench}/soakbench.h
        ${bench}/stalledlistener.cpp ${bench}/stalledlistener.h
        ${bench}/stopbench.cpp ${bench}/stopbench.h
        ${tests}/mediafixtures.cpp ${tests}/mediafixtures.h
        ${tests}/mediaserver/wsmediaserver.cpp ${tests}/mediaserver/wsmediaserver.h)
    # Like the viewer's tests, the benchmarks find the library's headers by name.
    target_include_directories(viewerbench PRIVATE ${tests} ${tests}/mediaserver
        $<TARGET_PROPERTY:omviewer,INCLUDE_DIRECTORIES>)
    target_link_libraries(viewerbench PRIVATE omviewer omlocalserver Qt6::Widgets Qt6::Network Qt6::WebSockets)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL om_add_viewerbench)
