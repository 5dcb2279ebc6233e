# One time for every file of every package, so that two builds of the same
# sources give the same package bytes and anyone can check a published one:
# midnight (UTC) of TRADECALC_RELEASE_DATE, or SOURCE_DATE_EPOCH when the
# environment gives one (as reproducible-build tools and distributions do).
#
# TRADECALC_PACKAGE_TIMESTAMP holds it, in seconds since 1970. CPack writes
# every archive member with SOURCE_DATE_EPOCH's time when that is set (and
# leaves the time out of the gzip headers), whatever the staged files' own
# times; the file tradecalc_package_timestamp() writes sets it for CPack when
# the caller did not. So every file installed into a package, whichever
# component or generator, carries this one time.

# Days from 1970-01-01 to a date given as YYYY-MM-DD (proleptic Gregorian
# calendar; 1970 and later). March is the first month of the counted year,
# so that the leap day ends it.
function(tradecalc_days_since_1970 iso_date out_var)
  if(NOT iso_date MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    message(FATAL_ERROR "Not a date as YYYY-MM-DD: ${iso_date}")
  endif()
  # Leading zeros are not octal to math(), but strip them for clarity.
  math(EXPR year "${CMAKE_MATCH_1}")
  math(EXPR month "${CMAKE_MATCH_2}")
  math(EXPR day "${CMAKE_MATCH_3}")
  if(year LESS 1970 OR month LESS 1 OR month GREATER 12 OR day LESS 1 OR day GREATER 31)
    message(FATAL_ERROR "Not a date from 1970 on: ${iso_date}")
  endif()
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
    math(EXPR month "${month} + 9")
  else()
    math(EXPR month "${month} - 3")
  endif()
  math(EXPR days "${year} * 365 + ${year} / 4 - ${year} / 100 + ${year} / 400
                  + (153 * ${month} + 2) / 5 + ${day} - 1 - 719468")
  set(${out_var} ${days} PARENT_SCOPE)
endfunction()

# The package time: SOURCE_DATE_EPOCH from the environment, or the release
# day's midnight. An empty SOURCE_DATE_EPOCH counts as none, as for CPack.
function(tradecalc_package_timestamp release_date out_var)
  if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
      message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a number of seconds: $ENV{SOURCE_DATE_EPOCH}")
    endif()
    set(${out_var} "$ENV{SOURCE_DATE_EPOCH}" PARENT_SCOPE)
  else()
    tradecalc_days_since_1970(${release_date} days)
    math(EXPR seconds "${days} * 86400")
    set(${out_var} ${seconds} PARENT_SCOPE)
  endif()
endfunction()

# Writes the CPack project configuration file (CPACK_PROJECT_CONFIG_FILE),
# which CPack reads before each package it builds: it gives CPack the package
# time unless a SOURCE_DATE_EPOCH is set where CPack runs, and UTC as its
# time zone.
function(tradecalc_write_cpack_timestamp_config path timestamp)
  string(CONFIGURE [[
# Written by CMake: every packaged file gets this time, unless the environment
# of CPack gives SOURCE_DATE_EPOCH.
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(ENV{SOURCE_DATE_EPOCH} @timestamp@)
endif()
# A zip entry's DOS date and time are local: taken in UTC, they are the same
# wherever the zip is packed.
set(ENV{TZ} UTC0)
]] content @ONLY)
  file(WRITE ${path} "${content}")
endfunction()
