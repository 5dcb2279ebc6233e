# Builds the page (wasm workflow) and both Windows executables with mingw-w64,
# and packs each executable with the page into a zip in out/, through the
# wasm, windows-i686 and windows-x64 workflow presets:
#   cmake -P cmake/package-windows.cmake
# gives out/tradecalc-<version>-windows-x86.zip and -windows-x64.zip.
get_filename_component(source_dir "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
foreach(preset wasm windows-i686 windows-x64)
  message(STATUS "cmake --workflow --preset ${preset}")
  execute_process(COMMAND "${CMAKE_COMMAND}" --workflow --preset ${preset}
                  WORKING_DIRECTORY "${source_dir}"
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
file(GLOB zips "${source_dir}/out/tradecalc-*-windows-*.zip")
foreach(zip IN LISTS zips)
  message(STATUS "Package: ${zip}")
endforeach()
