# Makes the sample prefix afresh: cmake -DMAKER=<vandrel_make_sample> -DPREFIX=<folder> -P make_prefix.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${MAKER} ${PREFIX} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${MAKER} ${PREFIX} failed: ${result}")
endif()
