# JUCE 7 from Debian, compiled once into the static library quorvel_juce.
# Everything else links that library and includes module headers directly,
# e.g. #include <juce_core/juce_core.h>.
find_package(JUCE 7.0.5 CONFIG REQUIRED)

add_library(quorvel_juce STATIC)

# The optimisation level comes from the build type alone (JUCE's recommended flags only
# repeat it), so that a target may choose its own after it: the tests do.
target_link_libraries(quorvel_juce
  PRIVATE
    juce::juce_core
    juce::juce_events
    juce::juce_data_structures
    juce::juce_cryptography
    juce::juce_graphics
    juce::juce_gui_basics
    juce::juce_gui_extra
    juce::juce_audio_basics
    juce::juce_audio_devices
    juce::juce_audio_formats
    juce::juce_audio_processors
    juce::juce_audio_utils
    juce::juce_dsp
    juce::juce_osc
  PUBLIC
    PkgConfig::QUORVEL_CODECS
    PkgConfig::QUORVEL_FFTW
    Threads::Threads
    ${CMAKE_DL_LIBS})

target_compile_definitions(quorvel_juce
  PUBLIC
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_STANDALONE_APPLICATION=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=1
    JUCE_JACK=1
    JUCE_ALSA=1
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LV2=1
    JUCE_PLUGINHOST_LADSPA=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=1
    JUCE_DSP_USE_STATIC_FFTW=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

# The module targets are INTERFACE libraries that add their sources to whoever links
# them; linking them PRIVATE compiles them here once. Pass their include paths and
# definitions on to users without passing the sources.
target_compile_definitions(quorvel_juce INTERFACE
  $<TARGET_PROPERTY:quorvel_juce,COMPILE_DEFINITIONS>)
target_include_directories(quorvel_juce INTERFACE
  $<TARGET_PROPERTY:quorvel_juce,INCLUDE_DIRECTORIES>)

set_target_properties(quorvel_juce PROPERTIES
  VISIBILITY_INLINES_HIDDEN TRUE
  C_VISIBILITY_PRESET hidden
  CXX_VISIBILITY_PRESET hidden)
