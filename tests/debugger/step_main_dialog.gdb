# The README's walk through MainDlgProc, as gdb commands: stop at the Add
# command's case, step over its lines, look at the name read, go on.
set pagination off
set confirm off
break main_dialog.cpp:64
run
bt 2
next
printf "szName: %s\n", szName
next
info args
continue
