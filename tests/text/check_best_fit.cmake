# The checked-in best-fit table is what tools/make_best_fit derives from this
# machine's Unicode data and ICU: run the tool and compare.
#   cmake -DTOOL=make_best_fit -DTABLE=platform/text/best_fit_table.inc -DOUT=fresh.inc -P this
execute_process(COMMAND ${TOOL} ${OUT} RESULT_VARIABLE made)
if(NOT made EQUAL 0)
    message(FATAL_ERROR "make_best_fit failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${TABLE} ${OUT} RESULT_VARIABLE differs)
if(differs)
    message(FATAL_ERROR "platform/text/best_fit_table.inc is not what tools/make_best_fit makes "
        "here: if the derivation or ICU changed on purpose, write it again with "
        "build/native/tools/make_best_fit platform/text/best_fit_table.inc")
endif()
