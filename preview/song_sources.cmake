# korvelplay's sources that need neither CLI11 nor libsndfile: the song,
# its report and checks, its audio, piano roll and tape. The programs and
# the web page both build them. Each room of preview/ is a folder:
# song_source/ reads a song source, report/ holds the report and the
# module checks, sound/ the render and the sound's files and playback,
# roll/ the piano roll, tape/ the playing tape, driver/ the program's run.
set(preview_rooms song_source report sound roll tape driver)
set(preview_song_sources
  driver/module_song.cpp
  driver/parallel_job.cpp
  song_source/line_reader.cpp
  song_source/pasmo_tokens.cpp
  song_source/song_source_parser.cpp
  report/song_report.cpp
  report/module_lint.cpp
  report/tracker_timing.cpp
  report/module_report.cpp
  sound/band_limited_steps.cpp
  sound/audio_renderer.cpp
  sound/wav_writer.cpp
  tape/playing_tape.cpp
  driver/opened_song.cpp
  roll/piano_roll_layout.cpp
  roll/piano_roll.cpp)
list(TRANSFORM preview_song_sources PREPEND "${CMAKE_CURRENT_LIST_DIR}/")
set(preview_include_dirs ${preview_rooms})
list(TRANSFORM preview_include_dirs PREPEND "${CMAKE_CURRENT_LIST_DIR}/")
