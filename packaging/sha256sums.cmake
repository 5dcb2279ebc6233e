# SHA256SUMS beside the packages, so that a person can check what they
# downloaded with `sha256sum -c`. CPack runs this after each package it
# makes (CPACK_POST_BUILD_SCRIPTS), while the new package is still in its
# staging folder (CPACK_PACKAGE_FILES) and before it is copied into the
# package folder (CPACK_PACKAGE_DIRECTORY). The file lists every tradecalc
# package that folder will hold, the new ones and those already there, one
# line each as sha256sum writes it, sorted by name: the same packages give
# the same bytes, whichever was made first.

set(package_name_pattern "^tradecalc[-_][^/]*\\.(deb|zip)$")

# The packages already in the folder, by name, then the new ones, whose
# names replace an older package's.
file(GLOB present RELATIVE "${CPACK_PACKAGE_DIRECTORY}" "${CPACK_PACKAGE_DIRECTORY}/*")
set(names)
foreach(name IN LISTS present)
  if(name MATCHES "${package_name_pattern}" AND NOT IS_DIRECTORY "${CPACK_PACKAGE_DIRECTORY}/${name}")
    list(APPEND names ${name})
    set(path_of_${name} "${CPACK_PACKAGE_DIRECTORY}/${name}")
  endif()
endforeach()
foreach(staged IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name "${staged}" NAME)
  list(APPEND names ${name})
  set(path_of_${name} "${staged}")
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names)

set(sums "")
foreach(name IN LISTS names)
  file(SHA256 "${path_of_${name}}" sum)
  string(APPEND sums "${sum}  ${name}\n")
endforeach()
file(WRITE "${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS" "${sums}")
message(STATUS "SHA256SUMS: ${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS, ${names}")
