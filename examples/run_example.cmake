# The main job on the bundled tune, for each edition: converts its module
# with that edition of xm2korvel; where korvelplay is built, prints its
# report and writes the WAV, the piano roll, which rsvg-convert, where
# installed, also renders as PNG, and the tape that plays the tune on a
# Spectrum. Last it prints where each file is, from SHOWN_FROM. Run by the
# "example" build target with XM2KORVEL_A, XM2KORVEL_B, KORVELPLAY (empty
# when not built), MODULE_A, MODULE_B, OUT_DIR and SHOWN_FROM set.
find_program(RSVG_CONVERT rsvg-convert)

# Prints text as it is, on standard output.
function(say text)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${text}")
endfunction()

# The files of each kind, both editions on one line.
set(sources "")
set(tapes "")
set(sounds "")
set(rolls "")
set(notes "")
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
  string(APPEND sources "  edition-${edition}/${stem}.asm")

  if(KORVELPLAY)
    execute_process(COMMAND "${KORVELPLAY}" ${stem}.asm -o ${stem}.wav --roll ${stem}.svg --tap ${stem}.tap
                    WORKING_DIRECTORY "${dir}" RESULT_VARIABLE status OUTPUT_VARIABLE report)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "korvelplay could not play ${dir}/${stem}.asm")
    endif()
    say("korvelplay's report on edition ${EDITION}'s song source:\n${report}")
    string(REGEX MATCH "(^|\n)play time: ([0-9]+:[0-9][0-9]\\.[0-9][0-9][0-9])" play_time "${report}")
    string(APPEND sounds "  edition-${edition}/${stem}.wav (${CMAKE_MATCH_2})")
    string(APPEND tapes "  edition-${edition}/${stem}.tap")
    set(roll_kind svg)
    if(RSVG_CONVERT)
      execute_process(COMMAND "${RSVG_CONVERT}" ${stem}.svg -o ${stem}.png
                      WORKING_DIRECTORY "${dir}" RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR "rsvg-convert could not render ${dir}/${stem}.svg")
      endif()
      set(roll_kind png)
    endif()
    string(APPEND rolls "  edition-${edition}/${stem}.${roll_kind}")
  endif()
endforeach()

if(NOT KORVELPLAY)
  string(APPEND notes "korvelplay is not built (it needs libcli11-dev, libsndfile1-dev and pasmo): no sound, piano roll or tape\n")
elseif(NOT RSVG_CONVERT)
  string(APPEND notes "install librsvg2-bin (rsvg-convert) to have the piano rolls as PNG too\n")
endif()
file(RELATIVE_PATH shown "${SHOWN_FROM}" "${OUT_DIR}")
if(shown MATCHES "^\\.\\.")
  set(shown "${OUT_DIR}")
endif()
set(summary "The bundled tune, converted for each edition, in ${shown}/:\n  song sources  ${sources}\n")
if(sounds)
  string(APPEND summary "  sound         ${sounds}\n  piano rolls   ${rolls}\n")
  string(APPEND summary "  tapes         ${tapes}  (load in Fuse or on a 48K: the tune plays until a key is pressed)\n")
endif()
say("${summary}${notes}")
