# Removes what Pelmora's install wrote under a prefix, as its manifest lists it (see
# cmake/InstallSteps.cmake): each file, then each folder the install created once it is empty.
# Nothing else is removed, and a folder that holds anything else is kept.
#
#   cmake -D PREFIX=/absolute/prefix -P cmake/Uninstall.cmake

cmake_minimum_required(VERSION 3.22)
include(${CMAKE_CURRENT_LIST_DIR}/InstallSteps.cmake)
pelmora_install_check_folder("The prefix (PREFIX)" "${PREFIX}")

set(manifest "${PREFIX}/${PELMORA_MANIFEST_NAME}")
if(NOT EXISTS "${manifest}")
    message(STATUS "Nothing to uninstall: no ${manifest}")
    return()
endif()

file(STRINGS "${manifest}" entries REGEX "^/")
set(files)
set(folders)
foreach(entry IN LISTS entries)
    if(entry MATCHES "^(.+)/$")
        list(APPEND folders "${CMAKE_MATCH_1}")
    else()
        list(APPEND files "${entry}")
    endif()
endforeach()

set(kept)
foreach(path IN LISTS files)
    if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
        message(STATUS "Kept, as it is a folder now: ${path}")
    elseif(EXISTS "${path}" OR IS_SYMLINK "${path}")
        message(STATUS "Removing: ${path}")
        file(REMOVE "${path}")
    endif()
endforeach()

# Deepest first, so that a folder is empty by the time its parent is tried. rmdir removes only
# empty folders, which is the point.
list(SORT folders ORDER DESCENDING)
foreach(folder IN LISTS folders)
    if(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}")
        execute_process(COMMAND rmdir -- "${folder}" RESULT_VARIABLE failed OUTPUT_QUIET ERROR_QUIET)
        if(failed)
            list(APPEND kept "${folder}")
        else()
            message(STATUS "Removing: ${folder}/")
        endif()
    endif()
endforeach()

foreach(path IN LISTS kept)
    message(STATUS "Kept, as it holds files Pelmora did not install: ${path}")
endforeach()
