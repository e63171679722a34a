# Sanitizer builds (scripts/sanitize.sh). QUORVELLA_SANITIZE lists the sanitizers, as for
# -fsanitize= ("address,undefined", "thread"). Every program and plugin is linked with them; the
# code this project wrote is compiled with them (quorvella_sanitize; the tests' own code with
# ThreadSanitizer only, see tests/CMakeLists.txt), the JUCE modules only when
# QUORVELLA_SANITIZE_JUCE is on: AddressSanitizer and UndefinedBehaviorSanitizer check our code
# without them, and the modules then compile exactly as in the normal build (so ccache has them);
# ThreadSanitizer must see the harness's JUCE code too, the modules its threads run through (see
# QUORVELLA_JUCE_MODULES_UNDER_TEST). The JUCE modules inside the reference instruments are never
# instrumented: they are the framework, not the instruments' own code.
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

# The JUCE modules that the sanitized tests and the fuzz targets run the harness's code through:
# the engine's threads (audio devices, MIDI input, timers, the message loop) and the file readers.
# No sanitized test or fuzz target runs the others, the window modules and DSP, so where the JUCE
# modules are instrumented these stay as the normal build compiles them: they are the longest
# compiles of all, and uninstrumented they cost ccache nothing after the normal build. (Cached, so
# that the fuzz project, which adds this one as a folder, sees them too.)
set(QUORVELLA_JUCE_MODULES_UNDER_TEST
    juce_core juce_events juce_data_structures juce_audio_basics juce_audio_formats
    juce_audio_devices juce_audio_processors juce_audio_utils CACHE INTERNAL "")
set(QUORVELLA_JUCE_MODULES_NOT_UNDER_TEST juce_graphics juce_gui_basics juce_gui_extra juce_dsp CACHE INTERNAL "")

# Adds OPTIONS to the compile options of the given JUCE MODULES' sources where TARGET compiles them
# (another target of the same folder may compile the same sources plain).
function(quorvella_juce_modules_compile_options)
    cmake_parse_arguments(PARSE_ARGV 0 ARG "" "TARGET" "MODULES;OPTIONS")
    foreach(module IN LISTS ARG_MODULES)
        get_target_property(sources juce::${module} INTERFACE_JUCE_MODULE_SOURCES)
        # Without its sources the options would be set on nothing, and the build would go on
        # uninstrumented (or instrumented) without a word.
        if(NOT sources)
            message(FATAL_ERROR "JUCE's ${module} does not list its sources (INTERFACE_JUCE_MODULE_SOURCES)")
        endif()
        set_source_files_properties(${sources} TARGET_DIRECTORY ${ARG_TARGET} PROPERTIES
            COMPILE_OPTIONS "$<$<STREQUAL:$<TARGET_PROPERTY:NAME>,${ARG_TARGET}>:${ARG_OPTIONS}>")
    endforeach()
endfunction()
