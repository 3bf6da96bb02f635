# `cmake --install` of the build puts the runtime the IDE carries beside the
# program: <prefix>/bin/vardo-ide, <prefix>/lib/libvardo.so (with its twin and
# the Dovra module) and <prefix>/include/vardo/vardo_abi.h, so that the
# program finds it through its ../lib folder.
# -DBUILD=<build folder> -DPREFIX=<empty folder to install into>
# -DWITH_PROGRAM=OFF for a build without the GUI (no program to install)
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${result}): ${err}")
endif()
set(expected lib/libvardo.so lib/libvardoCOM.so lib/libDovra.so lib/libvx.so include/vardo/vardo_abi.h)
if(WITH_PROGRAM)
  list(APPEND expected bin/vardo-ide)
endif()
foreach(f ${expected})
  if(NOT EXISTS ${PREFIX}/${f})
    message(FATAL_ERROR "not installed: ${f}\n${out}")
  endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
