# The WebAssembly build, with Debian's emscripten package.
#
# Debian's own toolchain file does the work. This wrapper gives emscripten a
# configuration of its own inside the build folder, so that a build never
# writes into the user's home or the system's files:
#   - the configuration names the installed LLVM, Binaryen and Node.js;
#   - the cache is a folder of the build whose system root is the packaged,
#     prebuilt one, and it is frozen: emscripten never builds a system
#     library into it and never fetches a port (no -sUSE_* option works);
#   - Node.js finds the packaged JavaScript modules that the optimiser needs
#     (acorn), wherever the node program comes from.
# The compilers are small scripts in the same folder that hand emscripten
# this configuration, so that every compile, link and archive sees it.
# Tests run in Node.js (CMAKE_CROSSCOMPILING_EMULATOR).

set(RANQUIL_EMSCRIPTEN_ROOT /usr/share/emscripten CACHE PATH "Where Debian's emscripten lives")
set(ranquil_em_packaged_sysroot ${RANQUIL_EMSCRIPTEN_ROOT}/cache/sysroot)
if(NOT EXISTS ${RANQUIL_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake
   OR NOT EXISTS ${ranquil_em_packaged_sysroot})
    message(FATAL_ERROR "emscripten was not found in ${RANQUIL_EMSCRIPTEN_ROOT}: "
        "install the package emscripten (bash scripts/install-deps.sh does).")
endif()

find_program(RANQUIL_NODE NAMES node nodejs REQUIRED DOC "Node.js, for emscripten and the tests")
find_program(RANQUIL_EMCC emcc PATHS ${RANQUIL_EMSCRIPTEN_ROOT} REQUIRED)
find_program(RANQUIL_EMXX em++ PATHS ${RANQUIL_EMSCRIPTEN_ROOT} REQUIRED)
find_program(RANQUIL_EMAR emar PATHS ${RANQUIL_EMSCRIPTEN_ROOT} REQUIRED)
find_program(RANQUIL_EMRANLIB emranlib PATHS ${RANQUIL_EMSCRIPTEN_ROOT} REQUIRED)

# The configuration and the cache, inside the build folder.
set(ranquil_em_dir ${CMAKE_BINARY_DIR}/emscripten)
set(ranquil_em_config ${ranquil_em_dir}/config.py)
set(ranquil_em_cache ${ranquil_em_dir}/cache)
file(MAKE_DIRECTORY ${ranquil_em_cache})
if(NOT EXISTS ${ranquil_em_cache}/sysroot)
    file(CREATE_LINK ${ranquil_em_packaged_sysroot} ${ranquil_em_cache}/sysroot SYMBOLIC)
endif()
if(EXISTS ${RANQUIL_EMSCRIPTEN_ROOT}/cache/sysroot_install.stamp)
    file(COPY ${RANQUIL_EMSCRIPTEN_ROOT}/cache/sysroot_install.stamp DESTINATION ${ranquil_em_cache})
endif()

set(ranquil_node_path ${RANQUIL_EMSCRIPTEN_ROOT}/node_modules:/usr/share/nodejs:/usr/lib/nodejs)
file(WRITE ${ranquil_em_config}.new
"# Written by cmake/emscripten.cmake: emscripten's configuration for this build.
import os
LLVM_ROOT = '/usr/bin'
BINARYEN_ROOT = '/usr'
NODE_JS = '${RANQUIL_NODE}'
CACHE = '${ranquil_em_cache}'
PORTS = os.path.join(CACHE, 'ports')
FROZEN_CACHE = True
LLVM_ADD_VERSION = '14'
CLANG_ADD_VERSION = '14'
# The optimiser's JavaScript modules come from the system's packages.
os.environ['NODE_PATH'] = '${ranquil_node_path}'
")
file(COPY_FILE ${ranquil_em_config}.new ${ranquil_em_config} ONLY_IF_DIFFERENT)
file(REMOVE ${ranquil_em_config}.new)

# emcc, em++, emar and emranlib, each with this configuration.
foreach(tool IN ITEMS EMCC EMXX EMAR EMRANLIB)
    get_filename_component(name ${RANQUIL_${tool}} NAME)
    file(WRITE ${ranquil_em_dir}/${name}.new
        "#!/bin/sh\nEM_CONFIG='${ranquil_em_config}' exec '${RANQUIL_${tool}}' \"$@\"\n")
    file(COPY_FILE ${ranquil_em_dir}/${name}.new ${ranquil_em_dir}/${name} ONLY_IF_DIFFERENT)
    file(REMOVE ${ranquil_em_dir}/${name}.new)
    file(CHMOD ${ranquil_em_dir}/${name} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
        GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()

set(CMAKE_C_COMPILER ${ranquil_em_dir}/emcc)
set(CMAKE_CXX_COMPILER ${ranquil_em_dir}/em++)
set(CMAKE_AR ${ranquil_em_dir}/emar CACHE FILEPATH "emscripten's archiver")
set(CMAKE_RANLIB ${ranquil_em_dir}/emranlib CACHE FILEPATH "emscripten's ranlib")

# The toolchain's own checks (em-config CACHE) run now, in this process.
set(ENV{EM_CONFIG} ${ranquil_em_config})
include(${RANQUIL_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)

set(CMAKE_CROSSCOMPILING_EMULATOR ${RANQUIL_NODE})
