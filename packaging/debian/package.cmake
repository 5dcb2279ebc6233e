# The Debian package's own files, included by CMakeLists.txt for the .deb.
# They go into the install component "debian", which a plain `cmake --install`
# leaves out: the manual page and the changelog compressed as Debian wants
# them (gzip -9n keeps no name or time stamp, so every build gives the same
# bytes), the machine-readable copyright file and, for the default maintainer
# only, a lintian override.

set(tradecalc_default_maintainer "tradecalc developers <tradecalc@localhost>")
set(TRADECALC_DEBIAN_MAINTAINER "${tradecalc_default_maintainer}" CACHE STRING
    "Maintainer of the Debian package, as \"Name <address>\"")

find_program(TRADECALC_GZIP gzip REQUIRED)
set(tradecalc_debian_dir ${PROJECT_BINARY_DIR}/debian)

function(tradecalc_gzip input output)
  execute_process(COMMAND ${TRADECALC_GZIP} -9nc
                  INPUT_FILE ${input} OUTPUT_FILE ${output}
                  COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# A date given as YYYY-MM-DD in the RFC 2822 form of a changelog trailer; the
# day of the week by Sakamoto's method.
function(tradecalc_rfc2822_date iso_date out_var)
  if(NOT iso_date MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    message(FATAL_ERROR "Not a date as YYYY-MM-DD: ${iso_date}")
  endif()
  set(year ${CMAKE_MATCH_1})
  math(EXPR month "${CMAKE_MATCH_2} - 1")
  set(day ${CMAKE_MATCH_3})
  set(month_offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  set(weekdays Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  set(y ${year})
  if(month LESS 2)
    math(EXPR y "${year} - 1")
  endif()
  list(GET month_offsets ${month} offset)
  math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${day}) % 7")
  list(GET weekdays ${weekday} weekday_name)
  list(GET months ${month} month_name)
  set(${out_var} "${weekday_name}, ${day} ${month_name} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()
tradecalc_rfc2822_date(${TRADECALC_RELEASE_DATE} tradecalc_changelog_date)

# The changelog names this version; a new version adds its entry on top.
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${tradecalc_debian_dir}/changelog @ONLY)
tradecalc_gzip(${tradecalc_debian_dir}/changelog ${tradecalc_debian_dir}/changelog.gz)
tradecalc_gzip(${PROJECT_BINARY_DIR}/man/tradecalc.1 ${tradecalc_debian_dir}/tradecalc.1.gz)

install(FILES ${tradecalc_debian_dir}/tradecalc.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${tradecalc_debian_dir}/changelog.gz ${CMAKE_CURRENT_LIST_DIR}/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
if(TRADECALC_DEBIAN_MAINTAINER STREQUAL tradecalc_default_maintainer)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME tradecalc
          COMPONENT debian EXCLUDE_FROM_ALL)
endif()
