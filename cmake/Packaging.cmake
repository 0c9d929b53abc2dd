# What a user installs (#39). The install component "explorer" is the
# Debian package's set: the program, its desktop entry and icons (app/), and
# from here its manual page, bash completion, model file type, software-centre
# metainfo, licence, changelog and README. The Python module is the component
# "python" (python/), installed by `cmake --install` with the rest and kept
# out of the package: shipping it is the wheel's job.
#
# The package, from the release build:
#   cmake --workflow --preset package      (or: cd build/release && cpack -G DEB)
# makes build/release/borx-explorer_VERSION_ARCH.deb.

set(BORX_PACKAGE_COMPONENT explorer)
set(borx_packaging ${PROJECT_SOURCE_DIR}/packaging)
set(borx_generated ${PROJECT_BINARY_DIR}/packaging)
set(borx_docdir share/doc/borx-explorer)

# The release, from the top entry of packaging/changelog: it must name the
# project's version (a new version needs its entry), and its date is the
# manual page's and the metainfo's.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${borx_packaging}/changelog)
file(STRINGS ${borx_packaging}/changelog borx_changelog)
list(GET borx_changelog 0 borx_changelog_top)
if(NOT borx_changelog_top MATCHES "^borx-explorer \\(([^)]+)\\) ")
  message(FATAL_ERROR "packaging/changelog: the first line is no entry: ${borx_changelog_top}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog: the top entry is version ${CMAKE_MATCH_1}, the "
                      "project's is ${PROJECT_VERSION}: add an entry for it")
endif()
set(BORX_RELEASE_DATE)
foreach(line IN LISTS borx_changelog)
  if(line MATCHES "^ -- .*>  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    set(borx_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(FIND borx_months ${CMAKE_MATCH_2} month)
    math(EXPR month "${month} + 1")
    string(LENGTH ${CMAKE_MATCH_1} day_digits)
    string(LENGTH ${month} month_digits)
    set(day ${CMAKE_MATCH_1})
    if(day_digits EQUAL 1)
      set(day 0${day})
    endif()
    if(month_digits EQUAL 1)
      set(month 0${month})
    endif()
    set(BORX_RELEASE_DATE ${CMAKE_MATCH_3}-${month}-${day})
    break()
  endif()
endforeach()
if(NOT BORX_RELEASE_DATE)
  message(FATAL_ERROR "packaging/changelog: the top entry has no trailer line with its date")
endif()

configure_file(${borx_packaging}/borx-explorer.1.in ${borx_generated}/borx-explorer.1 @ONLY)
configure_file(${borx_packaging}/org.borx_explorer.explorer.metainfo.xml.in
               ${borx_generated}/org.borx_explorer.explorer.metainfo.xml @ONLY)

# Manual pages and long documents are installed compressed, without the time
# in the gzip header, so that the same sources give the same package.
find_program(BORX_GZIP gzip REQUIRED)
set(borx_compressed)
foreach(source IN ITEMS ${borx_generated}/borx-explorer.1 ${borx_packaging}/changelog
                        ${PROJECT_SOURCE_DIR}/README.md)
  cmake_path(GET source FILENAME name)
  set(copy ${borx_generated}/compressed/${name})
  add_custom_command(
    OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
    COMMAND ${BORX_GZIP} -9nf ${copy}
    DEPENDS ${source}
    COMMENT "Compressing ${name}"
    VERBATIM)
  list(APPEND borx_compressed ${copy}.gz)
endforeach()
add_custom_target(borx_packaging_files ALL DEPENDS ${borx_compressed})
list(GET borx_compressed 0 borx_man_page)
list(REMOVE_AT borx_compressed 0)

install(FILES ${borx_man_page} DESTINATION share/man/man1 COMPONENT ${BORX_PACKAGE_COMPONENT})
install(FILES ${borx_packaging}/borx-explorer.bash-completion
        DESTINATION share/bash-completion/completions RENAME borx-explorer
        COMPONENT ${BORX_PACKAGE_COMPONENT})
install(FILES ${borx_packaging}/borx-explorer.xml DESTINATION share/mime/packages
        COMPONENT ${BORX_PACKAGE_COMPONENT})
install(FILES ${borx_generated}/org.borx_explorer.explorer.metainfo.xml DESTINATION share/metainfo
        COMPONENT ${BORX_PACKAGE_COMPONENT})
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${borx_docdir} RENAME copyright
        COMPONENT ${BORX_PACKAGE_COMPONENT})
install(FILES ${borx_compressed} DESTINATION ${borx_docdir} COMPONENT ${BORX_PACKAGE_COMPONENT})

# The Debian package: the "explorer" component under /usr, stripped, its
# library dependencies computed by dpkg-shlibdeps (from dpkg-dev, which needs
# file) plus the chart font the program opens at run time. It recommends no
# translations of the toolkit: the window loads none.
set(BORX_PACKAGE_MAINTAINER "the BORX model explorer authors <maintainers@borx-explorer.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME borx-explorer)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the BORX model explorer authors")
set(CPACK_PACKAGE_CONTACT ${BORX_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "daily and annual profile charts of BORX synthetic-series models")
set(CPACK_PACKAGE_DESCRIPTION
    "A desktop and command-line tool for energy modellers who look inside a BORX
synthetic-series generator model, which generates hourly series such as the
solar clearness index, the temperature or the wind speed.

It loads a model text file (or the binary cache it keeps beside it) and draws,
for every series, the daily profile of each season and the annual cycle, with
the expected value and the values exceeded with probability 20 % and 80 %. The
window shows the series, their charts and the model's summary; its report
command writes the charts as JPEG, PNG, SVG or PDF files and their numbers as
CSV files.

Released under the MIT licence.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};${BORX_PACKAGE_COMPONENT};/")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${BORX_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-dejavu-core)
# Qt's own dialogs and menus in Spanish, as the rest of the window.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
