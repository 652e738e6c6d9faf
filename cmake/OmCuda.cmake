# The colour conversion kernels are compiled with nvcc into a fat binary inside the viewer
# library when a CUDA toolkit is found: machine code and PTX for the oldest GPU architecture the
# toolkit supports, which newer GPUs compile from the PTX. Without a toolkit the library is built
# with a stand-in that reports there are no kernels.
option(OM_WITH_CUDA "Embed the CUDA kernels when a CUDA toolkit is found" ON)
if(OM_WITH_CUDA)
    find_program(OM_NVCC nvcc HINTS ENV CUDA_PATH PATHS /usr/local/cuda PATH_SUFFIXES bin)
endif()
if(OM_NVCC)
    get_filename_component(_om_cuda_root "${OM_NVCC}" DIRECTORY)
    get_filename_component(_om_cuda_root "${_om_cuda_root}" DIRECTORY)
    find_library(OM_CUDART_STATIC NAMES cudart_static HINTS "${_om_cuda_root}"
        PATH_SUFFIXES lib64 lib targets/x86_64-linux/lib NO_DEFAULT_PATH)
endif()
if(OM_NVCC AND OM_CUDART_STATIC AND NOT OM_CUDA_ARCH)
    execute_process(COMMAND "${OM_NVCC}" --list-gpu-arch OUTPUT_VARIABLE _om_cuda_archs
        RESULT_VARIABLE _om_cuda_result ERROR_QUIET)
    if(_om_cuda_result EQUAL 0 AND _om_cuda_archs MATCHES "compute_([0-9]+)")
        set(OM_CUDA_ARCH "${CMAKE_MATCH_1}" CACHE STRING
            "GPU architecture of the embedded CUDA kernels (oldest the toolkit supports)")
    endif()
endif()

# om_add_cuda_kernels(<target> CUDA <file.cu> FALLBACK <file.cpp> DEPENDS <headers...>)
function(om_add_cuda_kernels target)
    cmake_parse_arguments(ARG "" "CUDA;FALLBACK" "DEPENDS" ${ARGN})
    if(NOT OM_WITH_CUDA OR NOT OM_CUDA_ARCH)
        message(STATUS "No CUDA toolkit (or OM_WITH_CUDA is off): ${target} is built without the CUDA kernels")
        target_sources(${target} PRIVATE ${ARG_FALLBACK})
        return()
    endif()
    message(STATUS "CUDA kernels of ${target} built for compute capability ${OM_CUDA_ARCH}")
    get_filename_component(source "${ARG_CUDA}" ABSOLUTE)
    get_filename_component(name "${ARG_CUDA}" NAME_WE)
    get_filename_component(includes "${source}" DIRECTORY)
    set(object "${CMAKE_CURRENT_BINARY_DIR}/${name}.cu.o")
    add_custom_command(OUTPUT "${object}"
        COMMAND "${OM_NVCC}" -c -O2 -std=c++17 -ccbin "${CMAKE_CXX_COMPILER}" -Xcompiler -fPIC
            -gencode "arch=compute_${OM_CUDA_ARCH},code=sm_${OM_CUDA_ARCH}"
            -gencode "arch=compute_${OM_CUDA_ARCH},code=compute_${OM_CUDA_ARCH}"
            -I "${includes}" -o "${object}" "${source}"
        DEPENDS "${source}" ${ARG_DEPENDS}
        COMMENT "Compiling the CUDA kernels ${name}.cu"
        VERBATIM)
    set_source_files_properties("${object}" PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
    target_sources(${target} PRIVATE "${object}")
    target_link_libraries(${target} PUBLIC "${OM_CUDART_STATIC}" ${CMAKE_DL_LIBS} rt Threads::Threads)
endfunction()
