# cmake -DMANIFEST=<layers.cmake> -DBUILD_DIR=<dir> -DNINJA=<ninja> [-DFIXTURE_DIR=<dir> -DCXX=<c++>]
#       -P checkdeps.cmake
# Reads, after the build, the dependency records that ninja keeps of each object file (every
# header the compiler opened for it, whatever the include looked like: a macro, a comment before
# the "#", a line splice, a digraph, "#include_next", "#import", a ".." path) and reports:
# - every header of a layer or program that the object's layer or program does not link,
#   directly or through what it links;
# - every header of a folder that comes after the object's own folder in its layer's folder order;
# - every source file of a layer or program that has no valid record: a product that is not built
#   or only partly built fails, rather than passing on what is missing.
# With FIXTURE_DIR, the fixture's sources are first preprocessed by CXX under a ninja file of
# their own in BUILD_DIR (all but OM_FIXTURE_UNBUILT), as the product's build would.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/readlayers.cmake)

if(NOT NINJA MATCHES "ninja[^/]*$")
    message(FATAL_ERROR "the objects' dependency records are ninja's: configure the build with -G Ninja")
endif()

if(FIXTURE_DIR)
    file(MAKE_DIRECTORY ${BUILD_DIR})
    file(RELATIVE_PATH fixture ${BUILD_DIR} ${base_dir})
    set(ninja_file "rule cxx\n  command = ${CXX} -std=c++17 -I${fixture} -E -MD -MF $out.d $in -o $out\n")
    string(APPEND ninja_file "  depfile = $out.d\n  deps = gcc\n")
    foreach(includer ${includers})
        foreach(file ${OM_FILES_${includer}})
            if(file MATCHES "\\.cpp$" AND NOT file IN_LIST OM_FIXTURE_UNBUILT)
                # Named as the product's build names its objects.
                string(APPEND ninja_file "build CMakeFiles/${includer}.dir/${file}.o: cxx ${fixture}/${file}\n")
            endif()
        endforeach()
    endforeach()
    file(WRITE ${BUILD_DIR}/build.ninja "${ninja_file}")
    execute_process(COMMAND ${NINJA} -C ${BUILD_DIR} RESULT_VARIABLE built OUTPUT_QUIET ERROR_QUIET)
    if(NOT built EQUAL 0)
        message(FATAL_ERROR "the fixture does not preprocess: ${CXX} failed under ${BUILD_DIR}/build.ninja")
    endif()
endif()

execute_process(COMMAND ${NINJA} -C ${BUILD_DIR} -t deps OUTPUT_FILE ${BUILD_DIR}/structure-deps.txt
                RESULT_VARIABLE read ERROR_VARIABLE error)
if(NOT read EQUAL 0)
    message(FATAL_ERROR "ninja cannot read the dependency records of ${BUILD_DIR}: ${error}")
endif()
# The product's own files only: records of objects, and headers outside the system's folders.
string(REGEX REPLACE "([][+.*?^$()|\\])" "\\\\\\1" base_pattern "${base_dir}/")
string(REGEX REPLACE "([][+.*?^$()|\\])" "\\\\\\1" build_pattern "${BUILD_DIR}/")
file(STRINGS ${BUILD_DIR}/structure-deps.txt lines
     REGEX "^[^ ]|^    [^/]|^    ${base_pattern}|^    ${build_pattern}")
file(REMOVE ${BUILD_DIR}/structure-deps.txt)

# The product's path of a recorded header (relative paths are the build folder's), and its owner:
# the includer that lists it, else the layer of its folder; none for the system's, the build's
# generated files and the tests'.
function(om_owner_of path)
    if(DEFINED real_${path})
        return()
    endif()
    file(REAL_PATH ${path} real BASE_DIRECTORY ${BUILD_DIR})
    file(RELATIVE_PATH shown ${base_dir} ${real})
    set(owner "")
    if(DEFINED file_owner_${shown})
        set(owner ${file_owner_${shown}})
    elseif(NOT shown MATCHES "^\\.\\./")
        get_filename_component(folder ${shown} DIRECTORY)
        if(DEFINED folder_owner_${folder})
            set(owner ${folder_owner_${folder}})
        endif()
    endif()
    set(real_${path} ${shown} PARENT_SCOPE)
    set(deps_owner_${path} "${owner}" PARENT_SCOPE)
endfunction()

set(objects 0)
set(includer "")
foreach(line ${lines})
    if(line MATCHES "^([^ ].*): #deps [0-9]+, deps mtime [0-9]+ \\(([A-Z]+)\\)$")
        # An object's includer is the target named in its path (".../CMakeFiles/<target>.dir/...");
        # a stale record counts as none.
        set(includer "")
        set(source "")
        set(valid ${CMAKE_MATCH_2})
        if(valid STREQUAL "VALID" AND CMAKE_MATCH_1 MATCHES "(^|/)CMakeFiles/([^/]+)\\.dir/")
            if(CMAKE_MATCH_2 IN_LIST includers)
                set(includer ${CMAKE_MATCH_2})
            endif()
        endif()
        continue()
    endif()
    if(NOT includer)
        continue()
    endif()
    string(STRIP "${line}" path)
    om_owner_of(${path})
    set(shown ${real_${path}})
    # The compiler names the source first.
    if(NOT source)
        set(source ${shown})
        set(found_${includer}_${source} TRUE)
        math(EXPR objects "${objects} + 1")
        om_order_position(${includer} ${source} from)
        continue()
    endif()
    set(owner ${deps_owner_${path}})
    if(NOT owner)
        continue()
    endif()
    if(NOT owner IN_LIST reach_${includer})
        list(APPEND reported "${source} opens ${shown}, a header of ${owner}, which ${includer} does not link")
    elseif(owner STREQUAL includer AND from GREATER_EQUAL 0)
        om_order_position(${includer} ${shown} to)
        if(to GREATER from)
            list(APPEND reported "${source} opens ${shown} against the order of ${includer}'s folders: ${to_top}/ comes after ${from_top}/")
        endif()
    endif()
endforeach()

if(objects EQUAL 0)
    message(FATAL_ERROR "no dependency record of any object of the product in ${BUILD_DIR}: build it before this test")
endif()
if(reported)
    list(REMOVE_DUPLICATES reported)
    list(SORT reported)
    foreach(text ${reported})
        om_fault("${text}")
    endforeach()
endif()
foreach(includer ${includers})
    foreach(file ${OM_FILES_${includer}})
        if(file MATCHES "\\.(cpp|c)$" AND NOT found_${includer}_${file})
            om_fault("no valid dependency record of ${file} (${includer}): build the product before this test")
        endif()
    endforeach()
endforeach()

if(faults GREATER 0)
    message(FATAL_ERROR "${faults} fault(s) in what the objects opened")
endif()
list(LENGTH includers count)
message("${objects} objects of ${count} layers and programs, each opened only headers of what it links, in its layer's folder order")
