# What `cmake --install` (and `make install`) puts where: the render tool with its man page and
# bash completion under the prefix, the VST3 and LV2 bundles in the folders hosts scan. The
# plug-in folders are chosen when installing, not when configuring (cmake/InstallSteps.cmake), so
# one build installs anywhere; the install leaves a manifest under the prefix that uninstalling
# reads (cmake/Uninstall.cmake).

# The bash completion that is installed, which the tool writes from its table of options.
set(PELMORA_RENDER_COMPLETION ${CMAKE_BINARY_DIR}/tools/pelmora-render.bash-completion)

# Everything the install rules copy, and nothing else: `make install` builds this target alone.
add_custom_target(pelmora_install_set)
add_dependencies(pelmora_install_set pelmora-render pelmora-render-completion)
if(TARGET pelmora-render-man)
    add_dependencies(pelmora_install_set pelmora-render-man)
endif()

# The folders under the prefix that the rules below write into, and the bundles as format and path.
set(pelmora_prefix_folders bin share/bash-completion/completions)
if(TARGET pelmora-render-man)
    list(APPEND pelmora_prefix_folders share/man/man1)
endif()
set(pelmora_bundles)
foreach(format VST3 LV2)
    if(TARGET Pelmora_${format})
        add_dependencies(pelmora_install_set Pelmora_${format})
        list(APPEND pelmora_bundles ${format} "[==[$<GENEX_EVAL:$<TARGET_PROPERTY:Pelmora_${format},JUCE_PLUGIN_ARTEFACT_FILE>>]==]")
    endif()
endforeach()
list(JOIN pelmora_prefix_folders " " pelmora_prefix_folders)
list(JOIN pelmora_bundles " " pelmora_bundles)

# First of all rules: refuse unusable folders before anything is written, and note which folders
# the install is about to create, so that uninstalling removes those and no others.
install(CODE "include([==[${PROJECT_SOURCE_DIR}/cmake/InstallSteps.cmake]==])
pelmora_install_begin(BUILD_MANIFEST [==[${CMAKE_BINARY_DIR}/install_manifest.txt]==]
                      FOLDERS ${pelmora_prefix_folders} BUNDLES ${pelmora_bundles})")

install(TARGETS pelmora-render RUNTIME DESTINATION bin)
if(TARGET pelmora-render-man)
    install(FILES ${CMAKE_BINARY_DIR}/tools/pelmora-render.1 DESTINATION share/man/man1)
endif()
install(FILES ${PELMORA_RENDER_COMPLETION} DESTINATION share/bash-completion/completions RENAME pelmora-render)

install(CODE "pelmora_install_bundles()
pelmora_install_end()")
