# Run after JUCE has written the LV2 bundle's ttl files (cmake -P, with BUNDLE, MINOR, MICRO):
# sets what JUCE 7.0.5 offers no switch for.
# - The class: JUCE writes the generic lv2:Plugin, which hosts list uncategorised. LV2 has no class
#   for an effect chain; lv2:SimulatorPlugin is the one for effects that imitate equipment and
#   rooms, as tape, lo-fi, 8-bit and the room, plate and hall reverbs do.
# - The maintainer's mail address: JUCE writes an empty foaf:mbox <>, which resolves to the ttl's
#   own path; there is none to give, so it goes.
# - The version: JUCE takes the last two parts of 1.0.0 as the LV2 minor and micro version, 0.0,
#   which LV2 reserves for unstable development versions (hosts should hide them), and writes it
#   only in dsp.ttl, while LV2 wants it in manifest.ttl.
cmake_minimum_required(VERSION 3.22)

# Replaces `from` by `to` in the text held by `text_var`; fails when JUCE no longer writes `from`.
function(pelmora_replace text_var from to)
    string(FIND "${${text_var}}" "${from}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "JUCE no longer writes \"${from}\" in ${BUNDLE}; the metadata edit needs a look")
    endif()
    string(REPLACE "${from}" "${to}" edited "${${text_var}}")
    set(${text_var} "${edited}" PARENT_SCOPE)
endfunction()

set(version "\tlv2:minorVersion ${MINOR} ;\n\tlv2:microVersion ${MICRO} ;\n")

file(READ ${BUNDLE}/dsp.ttl dsp)
pelmora_replace(dsp "\ta lv2:Plugin ;\n" "\ta lv2:Plugin , lv2:SimulatorPlugin ;\n")
pelmora_replace(dsp "\t\tfoaf:mbox <> ;\n" "")
pelmora_replace(dsp "\tlv2:minorVersion 0 ;\n\tlv2:microVersion 0 ;\n" "${version}")
file(WRITE ${BUNDLE}/dsp.ttl "${dsp}")

file(READ ${BUNDLE}/manifest.ttl manifest)
pelmora_replace(manifest "\ta lv2:Plugin ;\n\tlv2:binary" "\ta lv2:Plugin ;\n${version}\tlv2:binary")
file(WRITE ${BUNDLE}/manifest.ttl "${manifest}")
