# Converts the bundled tune's module for each edition with that edition of
# xm2korvel and, where pasmo is installed, assembles each song source and
# wraps it in a tape image. Run by the "example" build target with
# XM2KORVEL_A, XM2KORVEL_B, CASSFORGE, MODULE_A, MODULE_B and OUT_DIR set.
find_program(PASMO pasmo)

foreach(edition a b)
  string(TOUPPER ${edition} EDITION)
  set(MODULE "${MODULE_${EDITION}}")
  get_filename_component(module_name "${MODULE}" NAME)
  get_filename_component(stem "${MODULE}" NAME_WE)
  set(dir "${OUT_DIR}/edition-${edition}")
  file(MAKE_DIRECTORY "${dir}")
  file(COPY "${MODULE}" DESTINATION "${dir}")
  execute_process(COMMAND "${XM2KORVEL_${EDITION}}" "${module_name}"
                  WORKING_DIRECTORY "${dir}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "xm2korvel (edition ${EDITION}) failed on ${module_name}")
  endif()
  message(STATUS "edition ${EDITION} song source: ${dir}/${stem}.asm")

  if(PASMO)
    file(WRITE "${dir}/song_data.asm" "\torg 32768\n\tinclude \"${stem}.asm\"\n")
    execute_process(COMMAND "${PASMO}" song_data.asm ${stem}.bin
                    WORKING_DIRECTORY "${dir}" RESULT_VARIABLE status OUTPUT_QUIET)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "pasmo could not assemble ${dir}/${stem}.asm")
    endif()
    execute_process(COMMAND "${CASSFORGE}" -c ${stem}.bin ${stem}.tap ${stem} 32768
                    WORKING_DIRECTORY "${dir}" RESULT_VARIABLE status OUTPUT_QUIET)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "cassforge could not write ${dir}/${stem}.tap")
    endif()
    message(STATUS "edition ${EDITION} song data on tape, loading at 32768: ${dir}/${stem}.tap")
  endif()
endforeach()
if(NOT PASMO)
  message(STATUS "install pasmo to assemble the song sources and wrap them in tape images as well")
endif()
