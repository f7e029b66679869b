# The steps of `cmake --install` that are decided when installing, run from the install script
# that cmake/Install.cmake declares.
#
# The prefix is CMAKE_INSTALL_PREFIX (`cmake --install --prefix`). The plug-in folders come from
# the environment, PELMORA_VST3_DIR and PELMORA_LV2_DIR; without them the bundles go where hosts
# look for a user's own plug-ins (~/.vst3, ~/.lv2) when the prefix is the user's ~/.local, and
# into PREFIX/lib/vst3 and PREFIX/lib/lv2 for any other prefix (/usr/local/lib/vst3 is scanned as
# well).
#
# Every file written is listed, with every folder the install created, in
# PREFIX/share/pelmora/install-manifest.txt; a later install into the same prefix adds to the
# list. Uninstalling removes exactly those files, and those folders once they are empty. Folders
# end with a slash there; lines starting with # are comments.

# The install script runs with no policies set; these files are written for today's.
cmake_policy(VERSION 3.22)

set(PELMORA_MANIFEST_NAME share/pelmora/install-manifest.txt)

# A folder given to the install must be one absolute path: a relative one would land wherever the
# command happens to run, and a semicolon or line break cannot be told apart in CMake's lists or in
# the manifest.
function(pelmora_install_check_folder what folder)
    if(folder STREQUAL "")
        message(FATAL_ERROR "${what} is empty: give an absolute path")
    endif()
    if(NOT IS_ABSOLUTE "${folder}")
        message(FATAL_ERROR "${what} must be an absolute path, not '${folder}'")
    endif()
    if(folder MATCHES "[;\n]")
        message(FATAL_ERROR "${what} holds a semicolon or a line break, which the install cannot record: '${folder}'")
    endif()
endfunction()

function(pelmora_install_plugin_folder out format)
    set(given "$ENV{PELMORA_${format}_DIR}")
    string(TOLOWER "${format}" name)
    cmake_path(SET prefix NORMALIZE "${CMAKE_INSTALL_PREFIX}/")
    cmake_path(SET user_prefix NORMALIZE "$ENV{HOME}/.local/")
    if(NOT given STREQUAL "")
        set(folder "${given}")
    elseif(NOT "$ENV{HOME}" STREQUAL "" AND prefix STREQUAL user_prefix)
        set(folder "$ENV{HOME}/.${name}")
    else()
        set(folder "${CMAKE_INSTALL_PREFIX}/lib/${name}")
    endif()
    pelmora_install_check_folder("The ${format} folder (${format}_DIR)" "${folder}")
    set(${out} "${folder}" PARENT_SCOPE)
endfunction()

# Appends to the list `out` the folders from `folder` upwards that do not exist yet.
function(pelmora_install_missing_folders out folder)
    set(missing ${${out}})
    while(NOT EXISTS "$ENV{DESTDIR}${folder}" AND NOT IS_SYMLINK "$ENV{DESTDIR}${folder}")
        list(APPEND missing "${folder}")
        cmake_path(GET folder PARENT_PATH parent)
        if(parent STREQUAL folder OR parent STREQUAL "")
            break()
        endif()
        set(folder "${parent}")
    endwhile()
    set(${out} ${missing} PARENT_SCOPE)
endfunction()

# pelmora_install_begin(BUILD_MANIFEST <file> FOLDERS <folder under the prefix>...
#                       BUNDLES <format> <bundle>...)
function(pelmora_install_begin)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "BUILD_MANIFEST" "FOLDERS;BUNDLES")
    pelmora_install_check_folder("The prefix (PREFIX)" "${CMAKE_INSTALL_PREFIX}")
    # CMake rewrites its own list in the build folder at the end; an earlier install as root
    # (sudo make install-built) leaves one that this user could not overwrite, but can remove.
    file(REMOVE "${arg_BUILD_MANIFEST}")

    set(created)
    foreach(folder IN LISTS arg_FOLDERS)
        pelmora_install_missing_folders(created "${CMAKE_INSTALL_PREFIX}/${folder}")
    endforeach()
    cmake_path(GET PELMORA_MANIFEST_NAME PARENT_PATH manifest_folder)
    pelmora_install_missing_folders(created "${CMAKE_INSTALL_PREFIX}/${manifest_folder}")

    set(bundles ${arg_BUNDLES})
    set(destinations)
    while(bundles)
        list(POP_FRONT bundles format bundle)
        pelmora_install_plugin_folder(folder ${format})
        cmake_path(GET bundle FILENAME name)
        set(target "${folder}/${name}")
        # Writing through a link would change, and uninstalling would delete, files of whatever
        # the link points at.
        if(IS_SYMLINK "$ENV{DESTDIR}${target}")
            message(FATAL_ERROR "${target} is a symbolic link: remove it, or install into another ${format}_DIR")
        endif()
        if(EXISTS "$ENV{DESTDIR}${target}" AND NOT IS_DIRECTORY "$ENV{DESTDIR}${target}")
            message(FATAL_ERROR "${target} exists and is not a folder")
        endif()
        pelmora_install_missing_folders(created "${target}")
        file(GLOB_RECURSE inside LIST_DIRECTORIES true RELATIVE "${bundle}" "${bundle}/*")
        foreach(entry IN LISTS inside)
            if(IS_DIRECTORY "${bundle}/${entry}")
                pelmora_install_missing_folders(created "${target}/${entry}")
            endif()
        endforeach()
        list(APPEND destinations ${format} "${bundle}" "${folder}")
    endwhile()

    set(_pelmora_created_folders ${created} PARENT_SCOPE)
    set(_pelmora_bundle_destinations ${destinations} PARENT_SCOPE)
endfunction()

function(pelmora_install_bundles)
    set(destinations ${_pelmora_bundle_destinations})
    set(summary)
    while(destinations)
        list(POP_FRONT destinations format bundle folder)
        file(INSTALL DESTINATION "${folder}" TYPE DIRECTORY FILES "${bundle}" USE_SOURCE_PERMISSIONS)
        list(APPEND summary "the ${format} in ${folder}")
    endwhile()
    set(CMAKE_INSTALL_MANIFEST_FILES ${CMAKE_INSTALL_MANIFEST_FILES} PARENT_SCOPE)
    set(_pelmora_bundle_summary ${summary} PARENT_SCOPE)
endfunction()

# Writes the manifest, merged with the one an earlier install into this prefix left. A staged
# install (DESTDIR) writes none: its paths are not where the files will end up.
function(pelmora_install_end)
    set(manifest "${CMAKE_INSTALL_PREFIX}/${PELMORA_MANIFEST_NAME}")
    list(JOIN _pelmora_bundle_summary " and " bundles)
    message(STATUS "Installed pelmora-render under ${CMAKE_INSTALL_PREFIX} and ${bundles}")
    if(NOT "$ENV{DESTDIR}" STREQUAL "")
        return()
    endif()

    cmake_path(GET manifest PARENT_PATH manifest_folder)
    file(MAKE_DIRECTORY "${manifest_folder}")
    set(entries ${CMAKE_INSTALL_MANIFEST_FILES} "${manifest}")
    foreach(folder IN LISTS _pelmora_created_folders)
        if(IS_DIRECTORY "${folder}")
            list(APPEND entries "${folder}/")
        endif()
    endforeach()
    if(EXISTS "${manifest}")
        file(STRINGS "${manifest}" earlier REGEX "^/")
        list(APPEND entries ${earlier})
    endif()
    list(REMOVE_DUPLICATES entries)
    list(SORT entries)
    list(JOIN entries "\n" lines)
    file(WRITE "${manifest}" "# Written by Pelmora's install; `make uninstall` removes these files, and these folders when empty\n${lines}\n")
    message(STATUS "Listed in ${manifest}")
endfunction()
