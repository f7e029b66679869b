# JUCE modules are INTERFACE libraries whose sources compile into every target that links them.
# They are compiled once here, into static libraries that re-export only their include
# directories and compile definitions.

set(PELMORA_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

set(PELMORA_JUCE_MODULES
    juce::juce_core
    juce::juce_events
    juce::juce_data_structures
    juce::juce_graphics
    juce::juce_gui_basics
    juce::juce_gui_extra
    juce::juce_audio_basics
    juce::juce_audio_formats
    juce::juce_audio_devices
    juce::juce_audio_processors
    juce::juce_audio_utils
    juce::juce_dsp)

find_package(PkgConfig REQUIRED)
pkg_check_modules(PELMORA_CODECS REQUIRED IMPORTED_TARGET flac vorbisenc vorbisfile vorbis ogg)
if(UNIX AND NOT APPLE)
    pkg_check_modules(PELMORA_LINUX_LIBS REQUIRED IMPORTED_TARGET alsa freetype2 fontconfig)
endif()

function(pelmora_add_juce_library name)
    add_library(${name} STATIC)
    target_link_libraries(${name} PRIVATE ${PELMORA_JUCE_MODULES})
    target_compile_definitions(${name} PUBLIC ${PELMORA_JUCE_DEFINITIONS} ${ARGN})
    target_compile_features(${name} PUBLIC cxx_std_17)

    target_include_directories(${name} INTERFACE $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${name} INTERFACE $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)

    # Debian's JUCE uses the system image and codec libraries but links them only to juce_add_*
    # targets; a plain library has to bring them itself.
    target_link_libraries(${name} PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS PkgConfig::PELMORA_CODECS)
    if(UNIX AND NOT APPLE)
        target_link_libraries(${name} PUBLIC PkgConfig::PELMORA_LINUX_LIBS dl pthread rt)
    endif()

    # JUCE 7.0.5's FLAC reader shifts negative samples left (juce_FlacAudioFormat.cpp, filling its
    # reservoir), which UBSan reports on every FLAC file with a negative sample that it reads.
    if(PELMORA_SANITIZE MATCHES "undefined")
        get_target_property(_pelmora_format_sources juce::juce_audio_formats INTERFACE_SOURCES)
        set_source_files_properties(${_pelmora_format_sources} TARGET_DIRECTORY ${name}
                                    PROPERTIES COMPILE_OPTIONS -fno-sanitize=shift-base)
    endif()
endfunction()

pelmora_add_juce_library(pelmora_juce)
