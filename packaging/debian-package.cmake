# The Linux install, which is also the Debian package: beside the programs,
# the manual pages and the changelog compressed, and the copyright file
# with the licence's terms. Included from the top-level CMakeLists.txt.

set(FV_PACKAGE_FILES ${PROJECT_BINARY_DIR}/packaging)
set(FV_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/folvex-tools)

# gzip -9n leaves the name and the time out of the header, so that the
# same page gives the same bytes in every build.
find_program(FV_GZIP gzip REQUIRED)
function(fv_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${FV_GZIP} -9nc ${source} > ${output}
    DEPENDS ${source}
    VERBATIM)
endfunction()

set(FV_COMPRESSED_PAGES "")
foreach(page fvsweep.1 fvmend.1 fvexport.1)
  fv_gzip(${PROJECT_SOURCE_DIR}/docs/${page} ${FV_PACKAGE_FILES}/${page}.gz)
  list(APPEND FV_COMPRESSED_PAGES ${FV_PACKAGE_FILES}/${page}.gz)
endforeach()
fv_gzip(${CMAKE_CURRENT_LIST_DIR}/changelog ${FV_PACKAGE_FILES}/changelog.gz)
add_custom_target(fv_compressed_docs ALL
  DEPENDS ${FV_COMPRESSED_PAGES} ${FV_PACKAGE_FILES}/changelog.gz)

# The licence's terms, from "Permission" on, as the copyright file's
# License field holds them: each line indented by one space, an empty line
# written as " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE FV_LICENSE)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/LICENSE)
string(FIND "${FV_LICENSE}" "Permission" FV_TERMS_START)
string(SUBSTRING "${FV_LICENSE}" ${FV_TERMS_START} -1 FV_LICENSE_TERMS)
string(STRIP "${FV_LICENSE_TERMS}" FV_LICENSE_TERMS)
string(REPLACE "\n\n" "\n.\n" FV_LICENSE_TERMS "${FV_LICENSE_TERMS}")
string(REPLACE "\n" "\n " FV_LICENSE_TERMS " ${FV_LICENSE_TERMS}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${FV_PACKAGE_FILES}/copyright @ONLY)

install(TARGETS fvsweep fvmend fvexport RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${FV_COMPRESSED_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${FV_PACKAGE_FILES}/copyright ${FV_PACKAGE_FILES}/changelog.gz
  ${PROJECT_SOURCE_DIR}/README.md
  DESTINATION ${FV_DOC_DIR})
# The sample databases that the README's and the manuals' examples run on.
file(GLOB FV_SAMPLES ${PROJECT_SOURCE_DIR}/samples/*.FVD)
install(FILES ${FV_SAMPLES} DESTINATION ${FV_DOC_DIR}/examples)
# The old tools' own output texts, kept byte for byte, misspell a word.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME folvex-tools)

# Stripping keeps the compilers' notes in .comment, which a package does
# not carry: they go too when the programs are installed stripped.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(program fvsweep fvmend fvexport)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\"
        COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()")

set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "folvex-tools maintainers <maintainers@folvex-tools.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# Read here rather than named as CPACK_PACKAGE_DESCRIPTION_FILE, which
# CPack would escape for XML (an apostrophe as "&apos;").
file(READ ${CMAKE_CURRENT_LIST_DIR}/description.txt CPACK_DEBIAN_PACKAGE_DESCRIPTION)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/description.txt)
# The versions of the C and C++ libraries that the programs need, as
# dpkg-shlibdeps reads them from the programs (package dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
