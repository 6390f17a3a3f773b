# Renders a manual page as plain text for Windows, which has no man
# program: groff's ASCII device without the overstriking that would put
# backspaces in the text (-P-cbou), set as plain-text.tmac says, with CRLF
# line ends.
#
#   cmake -DGROFF=groff -DPAGE=fvsweep.1 -DTEXT=fvsweep.txt -P render-man-page.cmake
#
# A warning from groff stops the build: it means that part of the page
# would be missing from the text.
execute_process(
  COMMAND ${GROFF} -man -Tascii -P-cbou ${CMAKE_CURRENT_LIST_DIR}/plain-text.tmac ${PAGE}
  OUTPUT_VARIABLE text
  ERROR_VARIABLE warnings
  RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff cannot render ${PAGE} as plain text:\n${warnings}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${TEXT} "${text}")
