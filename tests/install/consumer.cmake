# Configures, builds and runs the consumer in one mode.
# cmake -DMODE=find_package|add_subdirectory -DCONSUMER=<dir> -DWORK=<dir> -DSTAGE=<installed tree>
#       -DSOURCE_DIR=<Vandrel sources> -DGENERATOR=<generator> [-DCXX_FLAGS=...] [-DLINK_FLAGS=...]
#       -P consumer.cmake
file(REMOVE_RECURSE ${WORK})
function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        string(REPLACE ";" " " shown "${ARGN}")
        message(FATAL_ERROR "failed (${result}): ${shown}")
    endif()
endfunction()
run(${CMAKE_COMMAND} -S ${CONSUMER} -B ${WORK} -G ${GENERATOR} -DCMAKE_BUILD_TYPE=Release
    -DVANDREL_CONSUMER_MODE=${MODE} -DCMAKE_PREFIX_PATH=${STAGE} -DVANDREL_SOURCE_DIR=${SOURCE_DIR}
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINK_FLAGS}" "-DCMAKE_SHARED_LINKER_FLAGS=${LINK_FLAGS}")
run(${CMAKE_COMMAND} --build ${WORK})
run(${CMAKE_COMMAND} -E env VANDREL_PREFIX=${WORK}/prefix ${WORK}/vandrel_consumer)
