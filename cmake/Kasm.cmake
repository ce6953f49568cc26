# kelno_assemble(<target> <source.kasm> <output.code>)
#
# Assembles a script source with the kasm tool at build time. The source is taken relative to
# the current source folder, the output relative to the current build folder; <target> depends
# on the output, so the file is there (and current) before the target builds.
function(kelno_assemble target source output)
  get_filename_component(source_path "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  get_filename_component(output_path "${output}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  get_filename_component(output_dir "${output_path}" DIRECTORY)
  add_custom_command(
    OUTPUT "${output_path}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${output_dir}"
    COMMAND kasm "${source_path}" -o "${output_path}"
    DEPENDS kasm "${source_path}"
    COMMENT "Assembling ${source}"
    VERBATIM)
  # One helper target per output, so the rule also works when <target> lives in another folder.
  string(MD5 output_hash "${output_path}")
  string(SUBSTRING "${output_hash}" 0 12 output_hash)
  add_custom_target(kasm_${target}_${output_hash} DEPENDS "${output_path}")
  add_dependencies(${target} kasm_${target}_${output_hash})
endfunction()
