# Fills the page's folder once the program (ranquil.js, .wasm) and the
# workbench (workbench/) are built: copies the page's scripts and the font
# with its licence; writes index.html, with the bytes that the page loads
# with progress (the program and the font) and the name of the build; writes
# the service worker with the list of the files that it keeps for offline
# use, each with its SHA-256; and compresses each file with gzip into
# NAME.gz (the compiler's, workbench/clang/, are compressed as they are
# copied, since they change only with the compiler).
#   cmake -DPAGE_DIR=... -DFILES=a;b -DINDEX=... -DSERVICE_WORKER=... -DFONT=...
#         -DFONT_LICENCE=... -DGZIP=... -DSTAMP=... -P page_folder.cmake
file(COPY ${FILES} DESTINATION ${PAGE_DIR})
file(COPY_FILE ${FONT} ${PAGE_DIR}/LiberationSans-Regular.ttf ONLY_IF_DIFFERENT)
file(COPY_FILE ${FONT_LICENCE} ${PAGE_DIR}/LiberationSans-LICENSE.txt ONLY_IF_DIFFERENT)

# What an earlier build compressed goes first: a file it no longer writes
# must not be served from an old copy.
file(GLOB_RECURSE old ${PAGE_DIR}/*.gz)
list(FILTER old EXCLUDE REGEX "/workbench/clang/")
if(old)
    file(REMOVE ${old})
endif()

# The files, in the service worker's three groups: the page, stored when
# the worker installs (with the workbench's button, open.js, which the page
# loads); the workbench and its compiler, as they load.
function(group_of path out)
    if(path STREQUAL "workbench/open.js")
        set(${out} page PARENT_SCOPE)
    elseif(path MATCHES "^workbench/clang/")
        set(${out} compiler PARENT_SCOPE)
    elseif(path MATCHES "^workbench/")
        set(${out} workbench PARENT_SCOPE)
    else()
        set(${out} page PARENT_SCOPE)
    endif()
endfunction()
set(groups page workbench compiler)
foreach(group IN LISTS groups)
    set(${group}_lines "")
endforeach()
file(GLOB_RECURSE served LIST_DIRECTORIES false RELATIVE ${PAGE_DIR} ${PAGE_DIR}/*)
list(FILTER served EXCLUDE REGEX "\\.gz$")
list(REMOVE_ITEM served index.html service_worker.js)
list(SORT served)
foreach(path IN LISTS served)
    file(SHA256 ${PAGE_DIR}/${path} hash)
    group_of(${path} group)
    string(APPEND ${group}_lines "${path} ${hash}\n")
endforeach()

# The build's name: the hash of every file but index.html, which carries it.
string(SHA256 build "${page_lines}${workbench_lines}${compiler_lines}")
string(SUBSTRING ${build} 0 16 RANQUIL_BUILD)
file(SIZE ${PAGE_DIR}/ranquil.wasm wasm_bytes)
file(SIZE ${PAGE_DIR}/LiberationSans-Regular.ttf font_bytes)
math(EXPR RANQUIL_LOAD_BYTES "${wasm_bytes} + ${font_bytes}")
configure_file(${INDEX} ${PAGE_DIR}/index.html @ONLY)
file(SHA256 ${PAGE_DIR}/index.html hash)
string(PREPEND page_lines "index.html ${hash}\n")

# Each group as JSON, its cache named by its files' contents.
set(RANQUIL_OFFLINE_GROUPS "{")
set(comma "")
foreach(group IN LISTS groups)
    string(SHA256 contents "${${group}_lines}")
    string(SUBSTRING ${contents} 0 16 contents)
    string(APPEND RANQUIL_OFFLINE_GROUPS "${comma}\n    ${group}: { cache: 'ranquil-${group}-${contents}', files: {")
    string(REGEX REPLACE "([^ \n]+) ([0-9a-f]+)\n" "\n        '\\1': '\\2'," files "${${group}_lines}")
    string(APPEND RANQUIL_OFFLINE_GROUPS "${files}\n    } }")
    set(comma ",")
endforeach()
string(APPEND RANQUIL_OFFLINE_GROUPS "\n}")
configure_file(${SERVICE_WORKER} ${PAGE_DIR}/service_worker.js @ONLY)

list(APPEND served index.html service_worker.js)
foreach(path IN LISTS served)
    group_of(${path} group)
    if(NOT group STREQUAL "compiler")
        execute_process(COMMAND ${GZIP} -9 -n -k -f ${PAGE_DIR}/${path} RESULT_VARIABLE failed)
        if(failed)
            message(FATAL_ERROR "gzip could not compress ${path}")
        endif()
    endif()
endforeach()
file(TOUCH ${STAMP})
