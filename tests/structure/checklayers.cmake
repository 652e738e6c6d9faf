# cmake -DMANIFEST=<layers.cmake> [-DMINIMUM_LAYERS=N] [-DFIXTURE_DIR=<dir>] -P checklayers.cmake
# Reads the sources of the layers and of the programs outside them (readlayers.cmake), before
# anything is built, and reports:
# - every link cycle among them;
# - every folder that holds files of two layers;
# - every include, quoted or angle, of a header of a layer or program the includer does not link,
#   directly or through what it links;
# - every include of a header by its bare name, or by a path below the includer's own folder,
#   where it is to name its folder;
# - every include with a ".." in its path, which would reach past the layers' include roots;
# - every include that names a folder of the product but no header of it, and every quoted
#   include with a folder that the product does not have;
# - every include from a folder of a layer to one that comes after it in the layer's folder order;
# - every name of a class of one server generation (Legacy*, V1*, V11*, V12*) outside connection/
#   and model/, however it is used (a cast, an alias, a lookup, a comment), and every token
#   pasting there (## or %:%:), which could put such a name together from parts that no check
#   can read: the rest of the program asks the connection or the collection what it offers.
#   A variadic macro's ", ##__VA_ARGS__" pastes no name and is let be. A name that only looks
#   like one is listed in
#   OM_GENERATION_LOOKALIKES; the list holds no class of connection/ or model/ and no name that
#   nothing uses.
# The includes are read as they are spelt; checkdeps.cmake reads, after the build, what the
# compiler opened. Fails when it found any.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/readlayers.cmake)

# Cycles: a depth-first walk from each includer that meets one already on its path.
function(om_walk includer path)
    foreach(next ${links_${includer}})
        if(next IN_LIST path)
            set(cycle ${path} ${next})
            list(FIND cycle ${next} start)
            list(SUBLIST cycle ${start} -1 cycle)
            string(REPLACE ";" " -> " text "${cycle}")
            message("link cycle: ${text}")
            set(cycle_found TRUE PARENT_SCOPE)
        else()
            om_walk(${next} "${path};${next}")
            if(cycle_found)
                set(cycle_found TRUE PARENT_SCOPE)
            endif()
        endif()
    endforeach()
endfunction()
foreach(includer ${includers})
    set(cycle_found FALSE)
    om_walk(${includer} ${includer})
    if(cycle_found)
        math(EXPR faults "${faults} + 1")
        break()
    endif()
endforeach()

foreach(includer ${includers})
    foreach(file ${files_${includer}})
        file(RELATIVE_PATH shown ${base_dir} ${file})
        get_filename_component(own_folder ${shown} DIRECTORY)
        om_order_position(${includer} ${shown} from)
        file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
        foreach(line ${lines})
            if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">]+)[\">]")
                continue()
            endif()
            set(included "${CMAKE_MATCH_2}")
            if(CMAKE_MATCH_1 STREQUAL "<")
                set(quoted FALSE)
                set(written "<${included}>")
            else()
                set(quoted TRUE)
                set(written "\"${included}\"")
            endif()
            if(included MATCHES "(^|/)\\.\\.(/|$)")
                om_fault("${shown} includes ${written}, whose \"..\" reaches past the include roots")
                continue()
            endif()
            if(NOT included MATCHES "/")
                if(NOT DEFINED bare_owner_${included})
                    continue()
                endif()
                set(owner ${bare_owner_${included}})
                set(target ${path_${included}})
                # A layer with an include root of its own finds its own headers by name, and a
                # program the headers of programs, whose folders are on their include paths.
                if(NOT (OM_ROOT_${includer} AND owner STREQUAL includer) AND NOT owner IN_LIST programs)
                    om_fault("${shown} includes ${written} without its folder: \"${target}\"")
                endif()
            elseif(quoted AND DEFINED header_name_${own_folder}/${included})
                # Found below the including file's own folder, as the compiler looks first.
                set(target ${header_name_${own_folder}/${included}})
                set(owner ${owner_${target}})
                if(NOT (OM_ROOT_${includer} AND owner STREQUAL includer))
                    om_fault("${shown} includes ${written} without its folder: \"${target}\"")
                endif()
            elseif(DEFINED owner_${included})
                set(owner ${owner_${included}})
                set(target ${included})
            elseif(quoted AND DEFINED inner_${includer}_${included})
                set(owner ${includer})
                set(target ${inner_${includer}_${included}})
            else()
                string(REGEX REPLACE "/.*$" "" top "${included}")
                if(top IN_LIST known_tops)
                    om_fault("${shown} includes ${written}, which is no header of the product")
                elseif(quoted)
                    om_fault("${shown} includes ${written} of a folder ${top}/ the product does not have")
                endif()
                continue()
            endif()
            if(NOT owner IN_LIST reach_${includer})
                om_fault("${shown} includes ${written} of ${owner}, which ${includer} does not link")
            elseif(owner STREQUAL includer AND from GREATER_EQUAL 0)
                om_order_position(${includer} ${target} to)
                if(to GREATER from)
                    om_fault("${shown} includes ${written} against the order of ${includer}'s folders: ${to_top}/ comes after ${from_top}/")
                endif()
            endif()
        endforeach()
    endforeach()
endforeach()

# The names of the server generations' classes. A line splice is joined first, as the compiler
# does; every other character that is not part of a name parts the names.
set(generation "(Legacy|V11|V12|V1)")
set(lookalikes ${OM_GENERATION_LOOKALIKES})
set(lookalikes_named)
foreach(includer ${includers})
    foreach(file ${files_${includer}})
        file(RELATIVE_PATH shown ${base_dir} ${file})
        string(REGEX REPLACE "/.*$" "" top "${shown}")
        file(READ ${file} text)
        string(REGEX REPLACE "\\\\\r?\n" "" text "${text}")
        if(top STREQUAL "connection" OR top STREQUAL "model")
            foreach(lookalike ${lookalikes})
                if(text MATCHES "(class|struct|union)[ \t\r\n]+${lookalike}[^A-Za-z0-9_]"
                   OR text MATCHES "using[ \t\r\n]+${lookalike}[ \t\r\n]*=")
                    om_fault("${lookalike} is a class of ${top}/, not a look-alike: only connection/ and model/ may name it")
                endif()
            endforeach()
            continue()
        endif()
        string(REGEX REPLACE ",[ \t]*##[ \t]*__VA_ARGS__" "," pasting "${text}")
        if(pasting MATCHES "##|%:%:")
            om_fault("${shown} pastes tokens (${CMAKE_MATCH_0}), which only connection/ and model/ may do: a pasted name could be a server generation's class")
        endif()
        string(REGEX REPLACE "[^A-Za-z0-9_#]+" " " words " ${text} ")
        string(REGEX MATCHALL " ${generation}[A-Z][A-Za-z0-9_]*" names "${words}")
        string(REPLACE " " "" names "${names}")
        list(REMOVE_DUPLICATES names)
        foreach(name ${names})
            if(name IN_LIST lookalikes)
                list(APPEND lookalikes_named ${name})
            else()
                om_fault("${shown} names ${name}, a class of one server generation, which only connection/ and model/ may name")
            endif()
        endforeach()
    endforeach()
endforeach()
foreach(lookalike ${lookalikes})
    if(NOT lookalike IN_LIST lookalikes_named)
        om_fault("the look-alike ${lookalike} is named nowhere outside connection/ and model/: take it off the list")
    endif()
endforeach()

list(LENGTH layers count)
if(MINIMUM_LAYERS AND count LESS MINIMUM_LAYERS)
    om_fault("only ${count} product libraries, at least ${MINIMUM_LAYERS} expected")
endif()

if(faults GREATER 0)
    message(FATAL_ERROR "${faults} fault(s) in the layering")
endif()
list(LENGTH programs program_count)
message("${count} layers and ${program_count} programs, links without a cycle, every folder in one layer, every include named by its folder and following a link and its layer's folder order, no name of a generation class outside the server layer")
