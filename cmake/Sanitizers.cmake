# PELMORA_SANITIZE=address,undefined or PELMORA_SANITIZE=thread builds everything, JUCE included,
# with those sanitizers; any report aborts the test that caused it.
set(PELMORA_SANITIZE "" CACHE STRING "Sanitizers to build with: address,undefined or thread")

if(PELMORA_SANITIZE)
    set(_pelmora_sanitize_flags -fsanitize=${PELMORA_SANITIZE} -fno-omit-frame-pointer -g)
    if(PELMORA_SANITIZE MATCHES "undefined")
        list(APPEND _pelmora_sanitize_flags -fno-sanitize-recover=undefined)
    endif()
    add_compile_options(${_pelmora_sanitize_flags})
    add_link_options(-fsanitize=${PELMORA_SANITIZE})
    add_compile_definitions(PELMORA_SANITIZED=1)
endif()
