# Builds the two layer probes of this build folder (BUILD_DIR): the one in the renderer link must fail on
# the include of the commands' header, the one in the commands must compile.
function(build_probe target result output)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${target}
        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    set(${result} ${status} PARENT_SCOPE)
    set(${output} "${out}" PARENT_SCOPE)
endfunction()

build_probe(vexac_layer_probe_commands status out)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the probe does not compile in the commands layer either:\n${out}")
endif()

build_probe(vexac_layer_probe_link status out)
if(status EQUAL 0)
    message(FATAL_ERROR "the renderer link compiled an include of the commands layer")
endif()
if(NOT out MATCHES "vexac/CommandState.hpp")
    message(FATAL_ERROR "the link probe failed, but not on the include of the commands layer:\n${out}")
endif()
message(STATUS "the renderer link cannot include vexac/CommandState.hpp:\n${out}")
