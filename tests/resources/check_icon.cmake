# Regenerates the icon with make_icon and compares it with the committed one.
execute_process(COMMAND ${MAKE_ICON} ${OUTPUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "make_icon failed: ${result}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${EXPECTED}
    RESULT_VARIABLE different)
if(different)
    message(FATAL_ERROR "res/ranquil.ico differs from what make_icon writes: "
        "run make_icon res/ranquil.ico and commit the result")
endif()
