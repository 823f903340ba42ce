# `cmake --install` puts the deliverables where Linux hosts and shells look for them: the whole
# VST3 bundle in <prefix>/lib/vst3 (hosts scan that literal directory, whatever the distribution
# calls its library directory), the standalone program on the PATH under a name without spaces,
# and the licences with the documentation.
include(GNUInstallDirs)

install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:BrevantEQ_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
    DESTINATION lib/vst3
    USE_SOURCE_PERMISSIONS)

install(PROGRAMS "$<GENEX_EVAL:$<TARGET_PROPERTY:BrevantEQ_Standalone,JUCE_PLUGIN_ARTEFACT_FILE>>"
    DESTINATION ${CMAKE_INSTALL_BINDIR}
    RENAME brevant-eq)

install(FILES LICENSE resources/OFL.txt
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/brevant-eq)
