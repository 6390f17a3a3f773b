# The Windows install, which is also the zip: the programs, this folder's
# README.txt and the licence at the top, and the manual pages as plain
# text in docs\, all with CRLF line ends for Notepad and the console.
# Included from the top-level CMakeLists.txt.

set(FV_PACKAGE_FILES ${PROJECT_BINARY_DIR}/packaging)

configure_file(${CMAKE_CURRENT_LIST_DIR}/README.txt ${FV_PACKAGE_FILES}/README.txt
  @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${FV_PACKAGE_FILES}/LICENSE.txt
  @ONLY NEWLINE_STYLE CRLF)

# The pages are rendered on the build machine, so the cross build needs
# groff (Debian package groff-base).
find_program(FV_GROFF groff REQUIRED)
set(FV_TEXT_PAGES "")
foreach(page fvsweep fvmend fvexport)
  set(text ${FV_PACKAGE_FILES}/${page}.txt)
  add_custom_command(OUTPUT ${text}
    COMMAND ${CMAKE_COMMAND} -DGROFF=${FV_GROFF} -DPAGE=${PROJECT_SOURCE_DIR}/docs/${page}.1
      -DTEXT=${text} -P ${CMAKE_CURRENT_LIST_DIR}/render-man-page.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/${page}.1 ${CMAKE_CURRENT_LIST_DIR}/render-man-page.cmake
      ${CMAKE_CURRENT_LIST_DIR}/plain-text.tmac
    VERBATIM)
  list(APPEND FV_TEXT_PAGES ${text})
endforeach()
add_custom_target(fv_text_manuals ALL DEPENDS ${FV_TEXT_PAGES})

install(TARGETS fvsweep fvmend fvexport RUNTIME DESTINATION .)
install(FILES ${FV_PACKAGE_FILES}/README.txt ${FV_PACKAGE_FILES}/LICENSE.txt DESTINATION .)
install(FILES ${FV_TEXT_PAGES} DESTINATION docs)
# The sample databases that the readme's and the manuals' examples run on.
file(GLOB FV_SAMPLES ${PROJECT_SOURCE_DIR}/samples/*.FVD)
install(FILES ${FV_SAMPLES} DESTINATION samples)

set(CPACK_GENERATOR ZIP)
# The files at the top of the zip, not in a folder of their own: Windows'
# "Extract All" makes the folder from the zip's name already.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
