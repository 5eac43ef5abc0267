# Install rules: the program, its message library and the machine-wide
# settings file that names the library's folder, the man page and the docs.
#
#   bin/dovrelt
#   lib/dovrelt/dovrelt-messages.so
#   <sysconfdir>/dovrelt/environment     RuntimeFolder sz "<prefix>/lib/dovrelt/"
#   share/man/man1/dovrelt.1
#   share/doc/dovrelt/{README.md,CHANGELOG.md,LICENSE}
#
# The program reads <sysconfdir>/dovrelt/environment as chosen when the build
# was configured (CMAKE_INSTALL_PREFIX, CMAKE_INSTALL_SYSCONFDIR); DESTDIR
# only stages the files.

set(dovrelt_environment ${CMAKE_BINARY_DIR}/generated/environment)
file(WRITE ${dovrelt_environment}.new
  "# Dovrelt machine-wide settings: the folder of the message library.\n"
  "RuntimeFolder sz \"${DOVRELT_INSTALL_FULL_LIBRARYDIR}/\"\n")
configure_file(${dovrelt_environment}.new ${dovrelt_environment} COPYONLY)

install(TARGETS dovrelt RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET dovrelt-messages)
  install(TARGETS dovrelt-messages LIBRARY DESTINATION ${DOVRELT_INSTALL_LIBRARYDIR})
endif()
install(FILES ${dovrelt_environment} DESTINATION ${CMAKE_INSTALL_FULL_SYSCONFDIR}/dovrelt)
install(FILES ${PROJECT_SOURCE_DIR}/docs/dovrelt.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
