# Compiler cache, fast linker and warnings shared by every target.
find_program(OM_CCACHE ccache)
if(OM_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER ${OM_CCACHE})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${OM_CCACHE})
    # ccache can only cache precompiled headers in preprocessed form.
    add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fpch-preprocess>)
endif()

find_program(OM_LLD ld.lld)
if(OM_LLD)
    add_link_options(-fuse-ld=lld)
endif()

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    set(CMAKE_BUILD_TYPE Om CACHE STRING "Build type" FORCE)
endif()
# Light optimisation, assertions kept: quick to build, fast enough to decode video in tests.
# Qt defines QT_NO_DEBUG for every build type but Debug, which would compile Q_ASSERT out.
set(CMAKE_C_FLAGS_OM "-O1")
set(CMAKE_CXX_FLAGS_OM "-O1")
add_compile_definitions($<$<CONFIG:Om>:QT_FORCE_ASSERTS>)

add_compile_options(-Wall -Wextra -Wno-unused-parameter)

if(OM_TSAN)
    add_compile_options(-fsanitize=thread -g)
    add_link_options(-fsanitize=thread)
endif()

# Undefined behaviour in our code stops the process at its first report, as a memory error does.
if(OM_ASAN)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                        -fno-omit-frame-pointer -g1)
    add_link_options(-fsanitize=address,undefined)
endif()
