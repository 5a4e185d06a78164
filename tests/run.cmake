# run(COMMAND...): runs a command, stops the script with its output when it
# fails, and leaves what it printed in `output`.
function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${ARGN}\nfailed (${rc}):\n${out}\n${err}")
    endif()
    set(output "${out}" PARENT_SCOPE)
endfunction()

# report_failures(TITLE): stops the script when the caller's `failures` list
# holds anything, with each entry on a line of its own under TITLE.
function(report_failures title)
    if(failures)
        list(JOIN failures "\n  " text)
        message(FATAL_ERROR "${title}:\n  ${text}")
    endif()
endfunction()
