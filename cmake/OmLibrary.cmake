# The client's libraries are layers: each links only the layers below it. Each layer exposes one
# include root of its own, a folder of the build that links to the layer's source folders, so
# "model/omcamera.h" is found by whatever links the server layer and by nothing else; the test in
# tests/structure checks the rest (every folder in one layer, the widget folders' order).

set(OM_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include)

# om_add_layer(<name> [PCH <header>] [ROOT <dir>] [LINKS <targets...>] [PRIVATE_LINKS <targets...>])
# A static library whose sources the folders add with om_layer_sources. PCH names the one
# precompiled header of the layer: its tests reuse it instead of building their own. ROOT gives
# a layer that keeps its folders below a folder of its own (the viewer library) that folder as
# its include root.
function(om_add_layer name)
    cmake_parse_arguments(ARG "" "PCH;ROOT" "LINKS;PRIVATE_LINKS" ${ARGN})
    add_library(${name} STATIC)
    target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
    if(ARG_PCH)
        target_precompile_headers(${name} PRIVATE ${ARG_PCH})
    endif()
    if(ARG_ROOT)
        target_include_directories(${name} PUBLIC ${ARG_ROOT})
        set_property(GLOBAL PROPERTY OM_ROOT_${name} ${ARG_ROOT})
    else()
        file(MAKE_DIRECTORY ${OM_INCLUDE_ROOTS}/${name})
        target_include_directories(${name} PUBLIC ${OM_INCLUDE_ROOTS}/${name})
    endif()
    set_property(GLOBAL APPEND PROPERTY OM_LAYERS ${name})
endfunction()

# om_layer_sources(<layer> <files...>)
# Adds files of the current folder to a layer. The folder's top folder in the source tree is
# linked into the layer's include root, so its headers are included as "<folder>/<name>.h".
function(om_layer_sources layer)
    target_sources(${layer} PRIVATE ${ARGN})
    get_property(root GLOBAL PROPERTY OM_ROOT_${layer})
    if(NOT root)
        file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
        string(REGEX REPLACE "/.*$" "" top "${folder}")
        set(link ${OM_INCLUDE_ROOTS}/${layer}/${top})
        if(NOT IS_SYMLINK ${link})
            file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${top} ${link} SYMBOLIC)
        endif()
    endif()
    foreach(file ${ARGN})
        set_property(GLOBAL APPEND PROPERTY OM_LAYER_FILES "${layer}=${CMAKE_CURRENT_SOURCE_DIR}/${file}")
    endforeach()
endfunction()

# om_reuse_pch(<target> <layer>)
# Compiles the target with the layer's precompiled header, when the layer has one.
function(om_reuse_pch target layer)
    get_target_property(pch ${layer} PRECOMPILE_HEADERS)
    if(pch)
        target_precompile_headers(${target} REUSE_FROM ${layer})
    endif()
endfunction()
