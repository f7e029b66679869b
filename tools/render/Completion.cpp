/*
 * Builds a bash completion script as text from the option table, so a new option is completed
 * without changes here. The script first looks at the word before the cursor: if it is an option
 * that takes a value, that option's kind of value is offered. Otherwise a word starting with a
 * dash completes to option names, and anything else to audio files and folders.
 */
#include "OptionTable.h"

namespace pmrender
{

namespace
{
    // The leading ! makes compgen -X drop what does not match. The @(...) group needs extglob,
    // which the script turns on at its top.
    constexpr const char* audioPattern = "!*.@(wav|wave|rf64|aif|aiff|aifc|flac|WAV|WAVE|RF64|AIF|AIFF|AIFC|FLAC)";

    // Joins both spellings with |, which bash reads as alternatives in a case label.
    juce::String spellings (const OptionSpec& spec)
    {
        return (spec.shortName != 0 ? juce::String ("-") + spec.shortName + "|" : juce::String()) + spec.spelled();
    }

    /** The shell code that fills COMPREPLY with the values of an option. */
    juce::String valueCompletion (const OptionSpec& spec)
    {
        switch (spec.completes)
        {
            case Completes::words:      return "COMPREPLY=( $(compgen -W '" + juce::String (spec.words) + "' -- \"$cur\") )";
            case Completes::outputFile: return "COMPREPLY=( $(compgen -f -X '" + juce::String (audioPattern) + "' -- \"$cur\") $(compgen -d -- \"$cur\") )";
            case Completes::folder:     return "COMPREPLY=( $(compgen -d -- \"$cur\") )";
            case Completes::presetFile: return "COMPREPLY=( $(compgen -f -X '!*.brixel' -- \"$cur\") $(compgen -d -- \"$cur\") )";
            case Completes::picture:    return "COMPREPLY=( $(compgen -f -X '!*.png' -- \"$cur\") $(compgen -d -- \"$cur\") )";
            case Completes::preset:
                // Splitting at newlines only keeps a preset name with spaces in one piece; local
                // restores IFS when the function returns.
                return "local IFS=$'\\n'; COMPREPLY=( $(compgen -W \"$(\"${COMP_WORDS[0]}\" --list-presets 2>/dev/null)\" -- \"$cur\")"
                       " $(compgen -f -X '!*.brixel' -- \"$cur\") $(compgen -d -- \"$cur\") )";
            case Completes::effects:    return "_pelmora_render_effects";
            case Completes::nothing:    return "COMPREPLY=()";
        }
        return {};
    }
}

juce::String bashCompletion()
{
    // The effects function sees cur because bash shows a caller's locals to the functions it
    // calls. For "A,B,ch" the prefix is "A,B," and only "ch" is matched, then the prefix is put
    // back. Effect names stand in single quotes, so none may contain one.
    juce::String s;
    s << "# bash completion for pelmora-render, made by pelmora-render --bash-completion from its table of options\n\n"
      << "shopt -s extglob\n\n"
      << "# The effects of --chain, completed after the last comma, in any letter case.\n"
      << "_pelmora_render_effects()\n{\n"
      << "    local prefix= word=$cur name\n"
      << "    if [[ $cur == *,* ]]; then prefix=${cur%,*},; word=${cur##*,}; fi\n"
      << "    word=${word##+( )}\n"
      << "    COMPREPLY=()\n"
      << "    for name in '" << effectNames().joinIntoString ("' '") << "'; do\n"
      << "        [[ ${name,,} == \"${word,,}\"* ]] && COMPREPLY+=( \"$prefix$name\" )\n"
      << "    done\n}\n\n"
      << "_pelmora_render()\n{\n"
      << "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
      << "    # --name=value arrives as three words: the name, '=' and the value.\n"
      << "    if [[ $prev == = ]]; then prev=${COMP_WORDS[COMP_CWORD-2]}; elif [[ $cur == = ]]; then prev=${COMP_WORDS[COMP_CWORD-1]}; cur=; fi\n"
      << "    case $prev in\n";
    // Switches get no case here, so the word after one is completed as an ordinary argument.
    for (const auto& spec : optionTable())
        if (spec.value != nullptr)
            s << "        " << spellings (spec) << ")\n            " << valueCompletion (spec) << "\n            return ;;\n";
    s << "    esac\n\n"
      << "    if [[ $cur == -* ]]; then\n"
      << "        COMPREPLY=( $(compgen -W '";
    juce::StringArray all;
    for (const auto& spec : optionTable())
    {
        if (spec.shortName != 0)
            all.add (juce::String ("-") + spec.shortName);
        all.add (spec.spelled());
    }
    s << all.joinIntoString (" ") << "' -- \"$cur\") )\n"
      << "        return\n"
      << "    fi\n"
      << "    COMPREPLY=( $(compgen -f -X '" << audioPattern << "' -- \"$cur\") $(compgen -d -- \"$cur\") )\n"
      << "}\n"
      << "complete -F _pelmora_render -o filenames pelmora-render\n";
    return s;
}

} // namespace pmrender
