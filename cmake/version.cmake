# The program's version, from the version block of the resource script, its
# one source: RANQUIL_VERSION, the fixed product version's four numbers
# (1.0.0.0), and RANQUIL_PRODUCT_NAME and RANQUIL_PRODUCT_VERSION, the texts
# that the program shows (its --version) and that its package carries.
set(ranquil_rc ${CMAKE_CURRENT_LIST_DIR}/../res/ranquil.rc)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ranquil_rc})
file(STRINGS ${ranquil_rc} ranquil_rc_lines
    REGEX "^PRODUCTVERSION |VALUE \"Product(Name|Version)\"")
foreach(line IN LISTS ranquil_rc_lines)
    if(line MATCHES "^PRODUCTVERSION +([0-9]+), *([0-9]+), *([0-9]+), *([0-9]+)")
        set(RANQUIL_VERSION "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3}.${CMAKE_MATCH_4}")
    elseif(line MATCHES "VALUE \"ProductName\", *\"([^\"]*)\"")
        set(RANQUIL_PRODUCT_NAME "${CMAKE_MATCH_1}")
    elseif(line MATCHES "VALUE \"ProductVersion\", *\"([^\"]*)\"")
        set(RANQUIL_PRODUCT_VERSION "${CMAKE_MATCH_1}")
    endif()
endforeach()
if(NOT RANQUIL_VERSION OR NOT RANQUIL_PRODUCT_NAME OR NOT RANQUIL_PRODUCT_VERSION
   OR NOT RANQUIL_PRODUCT_VERSION MATCHES "^[0-9][0-9.]*$")
    message(FATAL_ERROR "res/ranquil.rc: the version block needs PRODUCTVERSION and the "
        "ProductName and ProductVersion texts (the latter digits and dots)")
endif()
