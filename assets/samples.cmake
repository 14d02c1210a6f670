# The sample tracks that ship in the program's Samples folder: short chords synthesised by
# GStreamer's tone source and FLAC encoder at build time (no recordings of any kind). They are
# written beside the executable and installed into the data folder.
find_program(BRISVANE_GST_LAUNCH gst-launch-1.0 REQUIRED)

set(brisvane_samples_folder "${CMAKE_BINARY_DIR}/src/Samples")
set(brisvane_sample_script "${CMAKE_CURRENT_SOURCE_DIR}/make-sample-track.sh")
# name | seconds | frequencies (Hz) of the chord
set(brisvane_sample_tracks
  "Chord in C major|4|261.63 329.63 392.00"
  "Chord in F major|4|349.23 440.00 523.25"
  "Chord in A minor|5|220.00 261.63 329.63 440.00")

set(brisvane_sample_files)
foreach(track IN LISTS brisvane_sample_tracks)
  string(REPLACE "|" ";" fields "${track}")
  list(GET fields 0 name)
  list(GET fields 1 seconds)
  list(GET fields 2 frequencies)
  separate_arguments(frequencies UNIX_COMMAND "${frequencies}")
  set(file "${brisvane_samples_folder}/${name}.flac")
  add_custom_command(
    OUTPUT "${file}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${brisvane_samples_folder}"
    COMMAND bash "${brisvane_sample_script}" "${file}" ${seconds} ${frequencies}
    DEPENDS "${brisvane_sample_script}"
    COMMENT "Synthesising sample track ${name}"
    VERBATIM)
  list(APPEND brisvane_sample_files "${file}")
endforeach()

add_custom_target(brisvane_samples DEPENDS ${brisvane_sample_files})
add_dependencies(brisvane_assets brisvane_samples)

install(FILES ${brisvane_sample_files} DESTINATION "${BRISVANE_DATA_DIR}/Samples")
