# Included by the checks: reads the manifest (the layers, the programs outside them, their direct
# links, include roots, files and the declared order of a layer's folders) and sets
# - layers, programs, and includers (both);
# - files_<x>, links_<x> (links to layers and programs only) and reach_<x> (x and all it links,
#   directly or not) of each includer;
# - folder_owner_<folder> (the layer of the files of a folder) and fault on a folder of two layers;
# - owner_<name>, path_<bare>, bare_owner_<bare>, header_name_<path>, inner_<layer>_<path> and
#   known_tops for the headers, by the name they are included with and by their bare name;
# - file_owner_<path> for every file, by its path below the source tree.
# Paths in the manifest are relative to the source tree (or the fixture's folder), base_dir.
include(${MANIFEST})

set(base_dir ${CMAKE_CURRENT_LIST_DIR}/../..)
if(FIXTURE_DIR)
    set(base_dir ${FIXTURE_DIR})
endif()
get_filename_component(base_dir ${base_dir} REALPATH)

set(faults 0)
macro(om_fault text)
    message("${text}")
    math(EXPR faults "${faults} + 1")
endmacro()

set(layers ${OM_LAYERS})
set(programs ${OM_PROGRAMS})
set(includers ${layers} ${programs})
foreach(includer ${includers})
    set(files)
    foreach(file ${OM_FILES_${includer}})
        list(APPEND files ${base_dir}/${file})
    endforeach()
    set(files_${includer} ${files})
    # Only the links to layers and programs count; generator wrappers such as $<LINK_ONLY:x> are
    # peeled.
    set(links)
    foreach(link ${OM_LINKS_${includer}})
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
        if(link IN_LIST includers)
            list(APPEND links ${link})
        endif()
    endforeach()
    set(links_${includer} ${links})
endforeach()

foreach(includer ${includers})
    set(reach ${includer})
    set(queue ${links_${includer}})
    while(queue)
        list(POP_FRONT queue next)
        if(NOT next IN_LIST reach)
            list(APPEND reach ${next})
            list(APPEND queue ${links_${next}})
        endif()
    endwhile()
    set(reach_${includer} ${reach})
    set(root ${base_dir})
    if(OM_ROOT_${includer})
        set(root ${base_dir}/${OM_ROOT_${includer}})
    endif()
    foreach(file ${files_${includer}})
        file(RELATIVE_PATH shown ${base_dir} ${file})
        set(file_owner_${shown} ${includer})
        get_filename_component(folder ${shown} DIRECTORY)
        # A program's files may stand in a layer's folder (main.cpp in app/); a layer's may not
        # stand in another's.
        if(includer IN_LIST layers)
            if(DEFINED folder_owner_${folder})
                if(NOT folder_owner_${folder} STREQUAL includer AND NOT "${folder}" IN_LIST mixed)
                    om_fault("folder ${folder}/ holds files of ${folder_owner_${folder}} and ${includer}")
                    list(APPEND mixed ${folder})
                endif()
            else()
                set(folder_owner_${folder} ${includer})
            endif()
        endif()
        if(shown MATCHES "\\.h$")
            file(RELATIVE_PATH name ${root} ${file})
            get_filename_component(bare ${file} NAME)
            set(owner_${name} ${includer})
            set(path_${bare} ${name})
            set(bare_owner_${bare} ${includer})
            set(header_name_${shown} ${name})
            string(REGEX REPLACE "/.*$" "" top "${name}")
            if(NOT top IN_LIST known_tops)
                list(APPEND known_tops ${top})
            endif()
            # Inside a layer with an include root of its own, a header is also found by its path
            # below any of the layer's folders ("engine/gpubackend.h" for "hwdecoder/engine/...").
            if(OM_ROOT_${includer})
                set(inner ${name})
                while(inner MATCHES "^[^/]+/(.+/.+)$")
                    set(inner ${CMAKE_MATCH_1})
                    set(inner_${includer}_${inner} ${name})
                endwhile()
            endif()
        endif()
    endforeach()
endforeach()

# The position of a file's folder in its layer's declared folder order, or -1.
function(om_order_position layer path result)
    string(REGEX REPLACE "/.*$" "" top "${path}")
    list(FIND OM_FOLDER_ORDER_${layer} "${top}" position)
    set(${result} ${position} PARENT_SCOPE)
    set(${result}_top ${top} PARENT_SCOPE)
endfunction()
