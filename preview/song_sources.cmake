# korvelplay's sources that need neither CLI11 nor libsndfile: the song,
# its report and checks, its audio, piano roll and tape. The programs and
# the web page both build them.
set(preview_song_sources
  module_song.cpp
  parallel_job.cpp
  line_reader.cpp
  pasmo_tokens.cpp
  song_source_parser.cpp
  song_report.cpp
  module_lint.cpp
  tracker_timing.cpp
  module_report.cpp
  band_limited_steps.cpp
  audio_renderer.cpp
  wav_writer.cpp
  playing_tape.cpp
  opened_song.cpp
  piano_roll_layout.cpp
  piano_roll.cpp)
list(TRANSFORM preview_song_sources PREPEND "${CMAKE_CURRENT_LIST_DIR}/")
