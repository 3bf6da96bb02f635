# The makefile generator and the compiler make include writer, part of
# buildsystem. crossplatform.mk is built into the library so the IDE can
# always write it out, whatever folder it runs from.
set(VARDO_CROSSPLATFORM_MK_SOURCE ${VARDO_ROOT}/resources/crossplatform.mk)
set(VARDO_CROSSPLATFORM_MK_EMBEDDED ${CMAKE_CURRENT_BINARY_DIR}/crossplatform_mk.cpp)
add_custom_command(
  OUTPUT ${VARDO_CROSSPLATFORM_MK_EMBEDDED}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${VARDO_CROSSPLATFORM_MK_SOURCE} -DOUTPUT=${VARDO_CROSSPLATFORM_MK_EMBEDDED}
          -DSYMBOL=vardo_crossplatform_mk -P ${CMAKE_CURRENT_LIST_DIR}/embedfile.cmake
  DEPENDS ${VARDO_CROSSPLATFORM_MK_SOURCE} ${CMAKE_CURRENT_LIST_DIR}/embedfile.cmake
  COMMENT "Embedding crossplatform.mk"
  VERBATIM)
target_sources(buildsystem PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/compilercf.cpp
  ${CMAKE_CURRENT_LIST_DIR}/makefile.cpp
  ${VARDO_CROSSPLATFORM_MK_EMBEDDED})
