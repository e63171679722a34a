# JUCE set-up shared by every target of the project.

# Configuration every JUCE-based target of this project is compiled with: no network or web
# view code (Debian's JUCE would otherwise need curl and webkit), no splash screen drawn over
# windows and editors, and plain VST3 identities.
set(QUORVELLA_JUCE_BASE_DEFINITIONS
    JUCE_USE_CURL=0
    JUCE_WEB_BROWSER=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_VST3_CAN_REPLACE_VST2=0)

# The codec libraries under JUCE's image and audio formats. Debian's JUCE takes them from the
# system: on Linux through its own pkg-config target, on Windows from the static libraries that
# scripts/windows/setup.sh cross-builds (with a header fix for libjpeg-turbo's Windows headers).
add_library(quorvella_juce_codecs INTERFACE)
target_link_libraries(quorvella_juce_codecs INTERFACE PkgConfig::AUDIO_CODECS)
if(WIN32)
    pkg_check_modules(WINDOWS_IMAGE_CODECS REQUIRED IMPORTED_TARGET libpng libjpeg zlib)
    target_include_directories(quorvella_juce_codecs INTERFACE ${PROJECT_SOURCE_DIR}/cmake/mingw-include)
    target_compile_definitions(quorvella_juce_codecs INTERFACE FLAC__NO_DLL)
    target_link_libraries(quorvella_juce_codecs INTERFACE PkgConfig::WINDOWS_IMAGE_CODECS)
else()
    target_link_libraries(quorvella_juce_codecs INTERFACE juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
endif()

# Device types differ by platform: JACK and ALSA on Linux; Windows Audio and DirectSound on
# Windows (ASIO stays out, its SDK is not available). MP3 input goes through JUCE's own MP3 reader
# on both: JUCE compiles its Windows Media reader only with Microsoft's compiler, never with MinGW.
if(WIN32)
    set(QUORVELLA_PLATFORM_DEFINITIONS
        JUCE_WASAPI=1
        JUCE_DIRECTSOUND=1
        JUCE_ASIO=0
        JUCE_USE_MP3AUDIOFORMAT=1)
else()
    set(QUORVELLA_PLATFORM_DEFINITIONS
        JUCE_JACK=1
        JUCE_JACK_CLIENT_NAME="QuorvellaHarness"
        JUCE_ALSA=1
        JUCE_USE_MP3AUDIOFORMAT=1)
endif()

# A static library of the JUCE modules every target of the project uses, compiled once: the
# harness, the tests, the benchmarks and the reference instruments all link it. The modules are
# linked privately, so that their sources are compiled into this library alone; their settings
# (its definitions and include folders) are handed to everything that links it, so that every
# consumer sees exactly the configuration the modules were compiled with. It is built so that it
# can go into a plugin's shared object: position-independent, its symbols hidden.
#
# One configuration serves the harness and the instruments alike. Plugin hosting and the audio
# devices are compiled into the instruments too, where they lie unused; JUCE's VST3 plugin wrapper
# then takes the SDK's headers only, as the hosting code already compiles the SDK.
function(quorvella_add_juce_modules target)
    add_library(${target} STATIC)
    target_link_libraries(${target}
        PRIVATE
            juce::juce_audio_utils
            juce::juce_audio_processors
            juce::juce_audio_devices
            juce::juce_audio_formats
            juce::juce_dsp
        PUBLIC
            juce::juce_recommended_config_flags
            quorvella_juce_codecs)
    target_compile_definitions(${target}
        PUBLIC
            ${QUORVELLA_JUCE_BASE_DEFINITIONS}
            JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
            JUCE_MODAL_LOOPS_PERMITTED=1
            JUCE_PLUGINHOST_VST3=1
            JUCE_PLUGINHOST_LV2=1
            ${QUORVELLA_PLATFORM_DEFINITIONS}
            JUCE_USE_FLAC=1
            JUCE_USE_OGGVORBIS=1)
    target_compile_definitions(${target} INTERFACE $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
    target_include_directories(${target} INTERFACE $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
    set_target_properties(${target} PROPERTIES
        POSITION_INDEPENDENT_CODE TRUE
        VISIBILITY_INLINES_HIDDEN TRUE
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)
endfunction()

quorvella_add_juce_modules(quorvella_juce)

# A build with JUCE's assertions compiled in (scripts/sanitize.sh's AddressSanitizer build): the
# harness's modules and everything that links them (the harness, the tests) compiled with
# JUCE_LOG_ASSERTIONS, which keeps every jassert in an otherwise unchanged release build (none of
# a debug build's other changes: its leak detectors, its messages on standard error), and every
# assertion that fails, the framework's or the harness's, ends the process naming its source and
# line (cmake/FailingJuceAssertions.h), but for those that tests/sanitizers/juce-assertions.supp
# lets pass, each with its reason.
option(QUORVELLA_JUCE_ASSERTIONS "Compile JUCE's assertions into the harness; one that fails ends the process" OFF)
if(QUORVELLA_JUCE_ASSERTIONS)
    target_sources(quorvella_juce PRIVATE ${PROJECT_SOURCE_DIR}/cmake/FailingJuceAssertions.cpp)
    target_compile_definitions(quorvella_juce PUBLIC
        JUCE_LOG_ASSERTIONS=1
        JUCE_APP_CONFIG_HEADER="${PROJECT_SOURCE_DIR}/cmake/FailingJuceAssertions.h"
        QUORVELLA_JUCE_ASSERTION_SUPPRESSIONS="${PROJECT_SOURCE_DIR}/tests/sanitizers/juce-assertions.supp")
endif()

# The modules inside the reference instruments are never instrumented nor compiled with
# assertions: they are the framework, not the instruments' own code, and a hosted plugin is a
# binary the harness cannot instrument, hosted as any third-party plugin is (the tests make the
# instruments misbehave on purpose: one that ends the process from its processBlock leaves its
# own framework's singletons behind). So when the harness's modules are instrumented
# (ThreadSanitizer) or assert, the instruments get a plain copy, which compiles exactly as the
# normal build's modules do.
if(QUORVELLA_SANITIZE_JUCE OR QUORVELLA_JUCE_ASSERTIONS)
    if(QUORVELLA_SANITIZE_JUCE)
        quorvella_juce_modules_compile_options(TARGET quorvella_juce
            MODULES ${QUORVELLA_JUCE_MODULES_UNDER_TEST} OPTIONS ${QUORVELLA_SANITIZE_OPTIONS})
    endif()
    quorvella_add_juce_modules(quorvella_instrument_juce)
else()
    add_library(quorvella_instrument_juce ALIAS quorvella_juce)
endif()
