# What people download for Windows: corvane-<version>-windows.zip holding
# corvane.exe, the sample picture and a README with Windows line ends, and
# the same files unpacked in zip/ beside it.
set(WINDOWS_ZIP ${CMAKE_BINARY_DIR}/corvane-${PROJECT_VERSION}-windows.zip)
set(WINDOWS_STAGE ${CMAKE_BINARY_DIR}/zip)
# Read when configuring; a change to it configures again, so the zip never
# carries an old README.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/README-windows.txt)
file(READ ${CMAKE_SOURCE_DIR}/assets/README-windows.txt readme)
string(REPLACE "\n" "\r\n" readme "${readme}")
file(WRITE ${CMAKE_BINARY_DIR}/README.txt "${readme}")
add_custom_command(OUTPUT ${WINDOWS_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${WINDOWS_STAGE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${WINDOWS_STAGE}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:corvane> ${CMAKE_SOURCE_DIR}/assets/intro.bmp
          ${CMAKE_BINARY_DIR}/README.txt ${WINDOWS_STAGE}
  COMMAND ${CMAKE_COMMAND} -E chdir ${WINDOWS_STAGE} ${CMAKE_COMMAND} -E tar cf ${WINDOWS_ZIP} --format=zip
          corvane.exe intro.bmp README.txt
  DEPENDS corvane ${CMAKE_SOURCE_DIR}/assets/intro.bmp ${CMAKE_SOURCE_DIR}/assets/README-windows.txt
  COMMENT "Packing ${WINDOWS_ZIP}")
add_custom_target(windows_zip ALL DEPENDS ${WINDOWS_ZIP})
