# Writes a variant of the program's resource script (INPUT) to OUTPUT, in the
# extended forms that tutorials turn it into: every DIALOG a DIALOGEX and the
# MENU a MENUEX (its separator spelled as MENUEX spells it). With
# EXTRAS=ON it also uses what only the extended forms hold: help ids, extended
# styles and a bold font. Each change must find its place, so that a change
# of the script shows here rather than as a variant that quietly tests less.
file(READ ${INPUT} script)

function(change pattern replacement expected)
    string(REGEX MATCHALL "${pattern}" found "${script}")
    list(LENGTH found count)
    if(NOT count EQUAL expected)
        message(FATAL_ERROR "extended_variant.cmake: '${pattern}' is found ${count} times in "
            "${INPUT}, not ${expected}")
    endif()
    string(REGEX REPLACE "${pattern}" "${replacement}" changed "${script}")
    set(script "${changed}" PARENT_SCOPE)
endfunction()

change("\n([A-Z_]+) DIALOG " "\n\\1 DIALOGEX " 2)
change("\n([A-Z_]+) MENU\n" "\n\\1 MENUEX\n" 1)
change("MENUITEM SEPARATOR" "MENUITEM \"\", 0, MFT_SEPARATOR" 1)
if(EXTRAS)
    # The dialog's help id, an extended style of its own, a bold font.
    change("(IDD_MAIN DIALOGEX [0-9, ]+)\n" "\\1, 500\nEXSTYLE WS_EX_CONTROLPARENT\n" 1)
    # (In numbers: the platform's headers name the weight and character set for programs, not
    # for resource scripts.)
    change("FONT 8, \"MS Sans Serif\"\n" "FONT 8, \"MS Sans Serif\", 700, 0, 1\n" 2)
    # A control's extended style and help id; a pop-up's help id; an item's state.
    change("(IDC_SORT, [^\n]+, 104, 127, 76, 14)\n" "\\1, WS_EX_STATICEDGE, 503\n" 1)
    change("(POPUP \"&Menu\")\n" "\\1, 0, MFT_STRING, MFS_ENABLED, 501\n" 1)
    change("(IDM_ABOUT)\n" "\\1, MFT_STRING, MFS_DEFAULT\n" 1)
endif()
file(WRITE ${OUTPUT} "${script}")
