# JUCE 7.0.5's VST3 and LV2 wrappers have faults that hurt users: they allocate on the audio
# thread outside the plug-in's own processBlock, hide values from hosts and refuse some hosts.
# The fixes are small patches (cmake/juce-patches, each naming the change and why)
# applied to a copy of Debian's module sources in the build tree; every JUCE target then compiles
# from that copy, so no file is ever included from both trees. JUCE itself, its CMake functions
# and tools stay Debian's.

# CONFIGURE_DEPENDS: a patch added to the folder also makes the build configure and patch anew.
file(GLOB PELMORA_JUCE_PATCHES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/juce-patches/*.patch)
list(SORT PELMORA_JUCE_PATCHES)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PELMORA_JUCE_PATCHES})

set(PELMORA_JUCE_MODULES_COPY ${CMAKE_BINARY_DIR}/juce-modules)

# The copy is made again only when the patches or the modules' origin change, so that a
# reconfigure does not touch the copied files and rebuild all of JUCE.
set(pelmora_juce_stamp "${JUCE_MODULES_DIR} ${JUCE_VERSION}")
foreach(patch IN LISTS PELMORA_JUCE_PATCHES)
    file(SHA256 ${patch} hash)
    string(APPEND pelmora_juce_stamp " ${hash}")
endforeach()
set(pelmora_juce_stamp_file ${CMAKE_BINARY_DIR}/juce-modules.stamp)
set(pelmora_juce_previous_stamp "")
if(EXISTS ${pelmora_juce_stamp_file})
    file(READ ${pelmora_juce_stamp_file} pelmora_juce_previous_stamp)
endif()

if(NOT pelmora_juce_previous_stamp STREQUAL pelmora_juce_stamp OR NOT IS_DIRECTORY ${PELMORA_JUCE_MODULES_COPY})
    file(REMOVE ${pelmora_juce_stamp_file})
    file(REMOVE_RECURSE ${PELMORA_JUCE_MODULES_COPY})
    file(COPY ${JUCE_MODULES_DIR}/ DESTINATION ${PELMORA_JUCE_MODULES_COPY})
    find_program(PELMORA_PATCH patch REQUIRED)
    foreach(patch IN LISTS PELMORA_JUCE_PATCHES)
        execute_process(COMMAND ${PELMORA_PATCH} -p1 --forward --batch --quiet -i ${patch}
                        WORKING_DIRECTORY ${PELMORA_JUCE_MODULES_COPY}
                        RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
        if(failed)
            message(FATAL_ERROR "JUCE patch ${patch} does not apply to ${JUCE_MODULES_DIR}:\n${output}")
        endif()
    endforeach()
    file(WRITE ${pelmora_juce_stamp_file} "${pelmora_juce_stamp}")
    message(STATUS "JUCE modules copied to ${PELMORA_JUCE_MODULES_COPY}, with ${PELMORA_JUCE_PATCHES}")
endif()

# Point every JUCE target that find_package(JUCE) made at the copy.
get_property(pelmora_directory_targets DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
list(FILTER pelmora_directory_targets INCLUDE REGEX "^juce_")
foreach(target IN LISTS pelmora_directory_targets)
    foreach(property INTERFACE_SOURCES INTERFACE_INCLUDE_DIRECTORIES INTERFACE_JUCE_MODULE_PATH
                     INTERFACE_JUCE_MODULE_SOURCES INTERFACE_JUCE_MODULE_HEADERS)
        get_target_property(value ${target} ${property})
        if(value)
            string(REPLACE "${JUCE_MODULES_DIR}" "${PELMORA_JUCE_MODULES_COPY}" value "${value}")
            set_target_properties(${target} PROPERTIES ${property} "${value}")
        endif()
    endforeach()
endforeach()
