# Writes the program's source files (FILES, under ROOT, separated by |) into OUTPUT as one
# line SOURCE("src/NAME", R"...") each: the text that the trace reads the
# dialog procedures' cases from and that the page shows.
set(table "/* Made from the program's sources by sources.cmake; do not edit. */\n")
string(REPLACE "|" ";" files "${FILES}")
foreach(path IN LISTS files)
    file(RELATIVE_PATH name ${ROOT} ${path})
    file(READ ${path} text)
    string(APPEND table "SOURCE(\"${name}\", R\"ranquil_source(${text})ranquil_source\")\n")
endforeach()
file(WRITE ${OUTPUT}.new "${table}")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
