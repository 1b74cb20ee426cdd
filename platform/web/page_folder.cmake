# Fills the page's folder beside the linked program (ranquil.js, .wasm):
# copies the page's scripts and the font with its licence, writes
# index.html with the bytes that the page loads with progress (the program
# and the font), and compresses each file with gzip into NAME.gz.
#   cmake -DPAGE_DIR=... -DFILES=a;b -DINDEX=... -DFONT=... -DFONT_LICENCE=...
#         -DGZIP=... -DSTAMP=... -P page_folder.cmake
file(COPY ${FILES} DESTINATION ${PAGE_DIR})
file(COPY_FILE ${FONT} ${PAGE_DIR}/LiberationSans-Regular.ttf ONLY_IF_DIFFERENT)
file(COPY_FILE ${FONT_LICENCE} ${PAGE_DIR}/LiberationSans-LICENSE.txt ONLY_IF_DIFFERENT)

file(SIZE ${PAGE_DIR}/ranquil.wasm wasm_bytes)
file(SIZE ${PAGE_DIR}/LiberationSans-Regular.ttf font_bytes)
math(EXPR RANQUIL_LOAD_BYTES "${wasm_bytes} + ${font_bytes}")
configure_file(${INDEX} ${PAGE_DIR}/index.html @ONLY)

# What an earlier build compressed goes first: a file it no longer writes
# must not be served from an old copy.
file(GLOB old ${PAGE_DIR}/*.gz)
if(old)
    file(REMOVE ${old})
endif()
file(GLOB served LIST_DIRECTORIES false ${PAGE_DIR}/*)
foreach(name IN LISTS served)
    execute_process(COMMAND ${GZIP} -9 -n -k -f ${name} RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "gzip could not compress ${name}")
    endif()
endforeach()
file(TOUCH ${STAMP})
