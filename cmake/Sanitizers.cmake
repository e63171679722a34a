# Sanitizer builds (scripts/sanitize.sh). QUORVELLA_SANITIZE lists the sanitizers, as for
# -fsanitize= ("address,undefined", "thread"). Every program and plugin is linked with them; the
# code this project wrote is compiled with them (quorvella_sanitize), the JUCE modules only when
# QUORVELLA_SANITIZE_JUCE is on: AddressSanitizer and UndefinedBehaviorSanitizer check our code
# without them, and the modules then compile exactly as in the normal build (so ccache has them);
# ThreadSanitizer must see the harness's JUCE code too. The JUCE modules inside the reference
# instruments are never instrumented: they are the framework, not the instruments' own code.
set(QUORVELLA_SANITIZE "" CACHE STRING "Sanitizers to build with, for -fsanitize= (empty: none)")
option(QUORVELLA_SANITIZE_JUCE "Instrument the harness's JUCE modules too" OFF)

if(QUORVELLA_SANITIZE)
    add_link_options(-fsanitize=${QUORVELLA_SANITIZE})
endif()

set(QUORVELLA_SANITIZE_OPTIONS
    -fsanitize=${QUORVELLA_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer -g1)

# Compiles the given targets' own sources with the sanitizers.
function(quorvella_sanitize)
    if(QUORVELLA_SANITIZE)
        foreach(target IN LISTS ARGN)
            target_compile_options(${target} PRIVATE ${QUORVELLA_SANITIZE_OPTIONS})
        endforeach()
    endif()
endfunction()

# Compiles only the given source files with the sanitizers, for a target that also compiles
# framework sources (a plugin's JUCE wrapper).
function(quorvella_sanitize_sources)
    if(QUORVELLA_SANITIZE)
        set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${QUORVELLA_SANITIZE_OPTIONS}")
    endif()
endfunction()
