# With BREVANT_WARNINGS_AS_ERRORS on, a warning in the project's own sources fails the build.
# It is set on source files, not targets: the BrevantEQ library and the host test compile the
# framework's module sources too, and those keep their warnings as they are.
function(brevant_warnings_as_errors)
    if(BREVANT_WARNINGS_AS_ERRORS)
        set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS -Werror)
    endif()
endfunction()
