# JUCE modules are compiled once into static libraries that our targets link, instead of every target
# pulling the module sources in again. The sound engine links only the base (juce_core and
# juce_audio_basics), so it stays free of GUI code; the plug-in and host families add the rest.

get_target_property(TORVEX_JUCE_MODULES_DIR juce::juce_core INTERFACE_INCLUDE_DIRECTORIES)
list(GET TORVEX_JUCE_MODULES_DIR 0 TORVEX_JUCE_MODULES_DIR)


set(TORVEX_JUCE_COMMON_DEFINITIONS
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    $<IF:$<CONFIG:Debug>,DEBUG=1 _DEBUG=1,NDEBUG=1 _NDEBUG=1>
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

# torvex_add_juce_library(name MODULES m... AVAILABLE m... [DEFINITIONS d...] [LINK l...])
# MODULES are compiled into this library; AVAILABLE lists every module the final binaries have.
function(torvex_add_juce_library name)
    cmake_parse_arguments(ARG "" "" "MODULES;AVAILABLE;DEFINITIONS;PRIVATE_DEFINITIONS;LINK" ${ARGN})
    set(sources)
    foreach(module IN LISTS ARG_MODULES)
        list(APPEND sources "${TORVEX_JUCE_MODULES_DIR}/${module}/${module}.cpp")
    endforeach()
    add_library(${name} STATIC ${sources})
    set(available)
    foreach(module IN LISTS ARG_AVAILABLE ARG_MODULES)
        list(APPEND available JUCE_MODULE_AVAILABLE_${module}=1)
    endforeach()
    list(REMOVE_DUPLICATES available)
    # Take each module's include folders, definitions and system libraries, but none of the other
    # modules it names: those are compiled in their own library.
    foreach(module IN LISTS ARG_MODULES)
        target_include_directories(${name} SYSTEM PUBLIC
            $<TARGET_PROPERTY:juce::${module},INTERFACE_INCLUDE_DIRECTORIES>)
        target_compile_definitions(${name} PUBLIC
            $<TARGET_PROPERTY:juce::${module},INTERFACE_COMPILE_DEFINITIONS>)
        get_target_property(module_links juce::${module} INTERFACE_LINK_LIBRARIES)
        foreach(link IN LISTS module_links)
            string(REGEX REPLACE "^juce::" "" bare "${link}")
            if(NOT IS_DIRECTORY "${TORVEX_JUCE_MODULES_DIR}/${bare}")
                target_link_libraries(${name} PUBLIC ${link})
            endif()
        endforeach()
    endforeach()
    target_include_directories(${name} SYSTEM PUBLIC "${TORVEX_JUCE_MODULES_DIR}")
    target_compile_definitions(${name} PUBLIC ${TORVEX_JUCE_COMMON_DEFINITIONS} ${available} ${ARG_DEFINITIONS})
    target_compile_definitions(${name} PRIVATE ${ARG_PRIVATE_DEFINITIONS})
    target_compile_features(${name} PUBLIC cxx_std_20)
    target_compile_options(${name} PRIVATE -w -ffp-contract=off)
    target_link_libraries(${name} PUBLIC ${ARG_LINK})
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE TRUE
        C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN TRUE)
endfunction()

# Our own targets: warnings on, strict IEEE single precision (no contraction, no fast math).
function(torvex_target_defaults name)
    target_compile_features(${name} PUBLIC cxx_std_20)
    target_compile_options(${name} PRIVATE -Wall -Wextra -Wno-unused-parameter -ffp-contract=off -fno-fast-math)
    if(TORVEX_WARNINGS_AS_ERRORS)
        target_compile_options(${name} PRIVATE -Werror)
    endif()
    # A plug-in shares the host's process with other plug-ins: export nothing but the entry point.
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE TRUE
        C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN TRUE)
endfunction()

# The JUCE libraries of the engine (torvex_juce_base) and of the plug-in family (torvex_juce_plugin),
# shared by the main build and the fuzzing build.
macro(torvex_add_plugin_juce_libraries)
    set(TORVEX_PLUGIN_MODULES
        juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
        juce_audio_formats juce_audio_processors)

    torvex_add_juce_library(torvex_juce_base
        MODULES juce_core juce_audio_basics
        LINK)

    # The plug-in's recorder writes WAV only: no FLAC or Ogg codecs to link.
    torvex_add_juce_library(torvex_juce_plugin
        MODULES ${TORVEX_PLUGIN_MODULES}
        AVAILABLE juce_core juce_audio_basics
        DEFINITIONS JUCE_PLUGINHOST_VST=0 JUCE_PLUGINHOST_VST3=0 JUCE_MODAL_LOOPS_PERMITTED=0
                    JUCE_USE_FLAC=0 JUCE_USE_OGGVORBIS=0
        PRIVATE_DEFINITIONS JUCE_STANDALONE_APPLICATION=0
        LINK torvex_juce_base juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
endmacro()
