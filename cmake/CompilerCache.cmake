# Route compiles through ccache when it is installed. CI builds every run in a fresh clone, so the
# cache keys must not depend on where the clone lives: paths are made relative to the clone's
# parent, and juce_core's __DATE__/__TIME__ must not defeat the cache.
find_program(PELMORA_CCACHE ccache)
if(PELMORA_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    get_filename_component(_pelmora_clone_parent "${CMAKE_CURRENT_SOURCE_DIR}/.." ABSOLUTE)
    set(_pelmora_launcher
        ${CMAKE_COMMAND} -E env
        CCACHE_BASEDIR=${_pelmora_clone_parent}
        CCACHE_NOHASHDIR=1
        CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime
        ${PELMORA_CCACHE})
    set(CMAKE_C_COMPILER_LAUNCHER ${_pelmora_launcher} CACHE STRING "" FORCE)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${_pelmora_launcher} CACHE STRING "" FORCE)
endif()
