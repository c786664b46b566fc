# The arranger's sources that need no command line: the programs and the
# web page both build them, with the module writer and the role
# instruments they write the arranged module with.
set(arrangement_sources
  module_instruments.cpp
  sample_character.cpp
  melodic_lines.cpp
  arrangement_refusal.cpp
  pattern_cells.cpp
  sound_roles.cpp
  tone_channels.cpp
  played_rows.cpp
  octave_moves.cpp
  pattern_cuts.cpp
  row_splits.cpp
  song_assembly.cpp
  song_data_bytes.cpp
  arrangement.cpp
  engine_check.cpp
  arrangement_report.cpp
  module_arranging.cpp)
list(TRANSFORM arrangement_sources PREPEND "${CMAKE_CURRENT_LIST_DIR}/")
set(arrangement_writer_sources
  "${CMAKE_CURRENT_LIST_DIR}/../module_writer/xm_module_writer.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/../module_writer/edition_instruments.cpp")
