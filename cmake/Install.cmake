# `cmake --install` puts the deliverables where Linux hosts and shells look for them: the whole
# VST3 bundle in <prefix>/lib/vst3 (hosts scan that literal directory, whatever the distribution
# calls its library directory), the standalone program on the PATH under a name without spaces,
# and the licences with the documentation.
include(GNUInstallDirs)

install(DIRECTORY "${BREVANT_VST3_BUNDLE}"
    DESTINATION lib/vst3
    USE_SOURCE_PERMISSIONS)

install(PROGRAMS "${BREVANT_STANDALONE_PROGRAM}"
    DESTINATION ${CMAKE_INSTALL_BINDIR}
    RENAME brevant-eq)

install(FILES LICENSE resources/OFL.txt
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/brevant-eq)
