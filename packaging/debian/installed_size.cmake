# CPack runs this after it has made the .deb (CPACK_POST_BUILD_SCRIPTS),
# while the package is still in its staging folder, before the SHA256SUMS
# script: the package's Installed-Size set as dpkg-gencontrol counts it,
# from the package alone (installed_size.py says why).
find_program(tradecalc_python3 python3 REQUIRED)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.deb$")
    execute_process(COMMAND "${tradecalc_python3}" "${CMAKE_CURRENT_LIST_DIR}/installed_size.py" "${package}"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
