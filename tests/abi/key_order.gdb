# Prints each object whose destructor is registered (__cxa_atexit, called by
# the static initialisers right after each object is built) and each QString
# that is destroyed, with the symbol that names it.
set pagination off
set confirm off
set breakpoint pending on
set debuginfod enabled off
break __cxa_atexit
commands
silent
printf "built: "
info symbol $rsi
continue
end
break QString::~QString
commands
silent
printf "destroyed: "
info symbol $rdi
continue
end
run
quit
