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

# Makes a static library that compiles JUCE modules (linked privately, so that their sources are
# compiled into it alone) hand the modules' settings, its definitions and include folders, to
# everything that links it, and builds it so that it can go into a plugin's shared object.
function(quorvella_share_juce_modules target)
    target_compile_definitions(${target} INTERFACE $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
    target_include_directories(${target} INTERFACE $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
    set_target_properties(${target} PROPERTIES
        POSITION_INDEPENDENT_CODE TRUE
        VISIBILITY_INLINES_HIDDEN TRUE
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)
endfunction()

# The JUCE modules the harness uses, compiled once into one static library that the harness,
# the tests and the benchmarks all link. The module settings are public so that every consumer
# sees exactly the configuration the modules were compiled with.
add_library(quorvella_juce STATIC)
target_link_libraries(quorvella_juce
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_devices
        juce::juce_audio_formats
        juce::juce_dsp
    PUBLIC
        juce::juce_recommended_config_flags
        quorvella_juce_codecs)
target_compile_definitions(quorvella_juce
    PUBLIC
        ${QUORVELLA_JUCE_BASE_DEFINITIONS}
        JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
        JUCE_STANDALONE_APPLICATION=1
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_PLUGINHOST_VST3=1
        ${QUORVELLA_PLATFORM_DEFINITIONS}
        JUCE_USE_FLAC=1
        JUCE_USE_OGGVORBIS=1)
quorvella_share_juce_modules(quorvella_juce)
if(QUORVELLA_SANITIZE_JUCE)
    quorvella_sanitize(quorvella_juce)
endif()
