# Runs a journey binary whole under memcheck: any invalid read or write, use
# of freed memory or uninitialised jump fails the run. Leaks are not errors here.
execute_process(
  COMMAND ${VALGRIND} --tool=memcheck --error-exitcode=97 --leak-check=no --track-origins=no
          --show-mismatched-frees=yes --num-callers=30 --suppressions=${SUPPRESSIONS}
          --trace-children=no ${PROGRAM}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "memcheck run of ${PROGRAM} ended with ${status} (97: memory errors)")
endif()
