# Installs the plug-in SDK alone into a fresh prefix and builds the sample plug-in against it.
file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}")
  endif()
endfunction()

run(${CMAKE_COMMAND} --install "${BUILD_DIR}" --component sdk --prefix "${prefix}")
if(NOT EXISTS "${prefix}/include/vellumark/plugin.h")
  message(FATAL_ERROR "the installed SDK has no vellumark/plugin.h")
endif()
run(${CMAKE_COMMAND} -S "${PLUGIN_SOURCE}" -B "${WORK_DIR}/build"
  -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_TYPE=Release)
run(${CMAKE_COMMAND} --build "${WORK_DIR}/build" -j 4)
foreach(built module/plugin.so biorxiv.vmp)
  if(NOT EXISTS "${WORK_DIR}/build/${built}")
    message(FATAL_ERROR "the outside build made no ${built}")
  endif()
endforeach()
