# The client's libraries are layers: each links only the layers below it, and the test in
# tests/structure checks that every quoted include of a layer's sources follows those links.

# om_add_layer(<name> [PCH <header>] [LINKS <targets...>] [PRIVATE_LINKS <targets...>])
# A static library whose sources the folders add with om_layer_sources. PCH names the one
# precompiled header of the layer: its tests reuse it instead of building their own.
function(om_add_layer name)
    cmake_parse_arguments(ARG "" "PCH" "LINKS;PRIVATE_LINKS" ${ARGN})
    add_library(${name} STATIC)
    target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
    if(ARG_PCH)
        target_precompile_headers(${name} PRIVATE ${ARG_PCH})
    endif()
    set_property(GLOBAL APPEND PROPERTY OM_LAYERS ${name})
endfunction()

# om_layer_sources(<layer> <files...>)
# Adds files of the current folder to a layer; the folder's headers are then found by name by
# the layer and by whatever links it.
function(om_layer_sources layer)
    target_sources(${layer} PRIVATE ${ARGN})
    target_include_directories(${layer} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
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
