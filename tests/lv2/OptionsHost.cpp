// pelmora-lv2-options: a small lilv host that instantiates the LV2 bundle the ways other hosts
// do, with the block lengths written as different integer types, with and without the
// bounded-length feature, and checks that each instance runs the same chain to the same samples.
//
//   pelmora-lv2-options URI PRESET.brixel
//
// The bundle is found through LV2_PATH. The preset (a state document, as the plug-in saves it)
// is restored into every instance through the LV2 state interface. Exits with 1 when a case
// fails.

#include <juce_audio_processors/juce_audio_processors.h>

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace
{
    // Reaches the plug-in twice, as the instantiation argument and as a float option; 48000 is
    // exact in both types.
    constexpr double rate = 48000.0;
    constexpr int preparedLength = 300;   // below the plug-in's own minimum, and no power of two
    // One second at `rate`. A bounded case cuts it into 48000 / 300 = 160 equal runs, with no
    // shorter one at the end.
    constexpr int inputLength = 48000;

    // Gives each distinct URI one number for as long as the object lives. `feature` holds a
    // pointer to this object, so it must stay in place and outlive the instances that received the
    // feature; a copy's feature would still call the original.
    class Urids
    {
    public:
        LV2_URID map (const char* uri)
        {
            // The new number is worked out before the insertion, so the first URI gets 1 and 0
            // stays free, which LV2 reserves for "no URID". For a known URI, emplace inserts
            // nothing and the old number comes back.
            const auto [at, added] = ids.emplace (uri, (LV2_URID) ids.size() + 1);
            return at->second;
        }

        // The lambda captures nothing, so it converts to the plain C function pointer LV2 wants;
        // the object travels in the handle instead.
        LV2_URID_Map feature { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<Urids*> (h)->map (uri); } };

    private:
        std::map<std::string, LV2_URID> ids;
    };

    /** How a host hands over the block length: under which key, typed how, in how many bytes. */
    struct Case
    {
        const char* name;
        const char* key;      // nullptr: no block length at all
        // Independent of `size`, so a row can declare atom:Int and still supply eight bytes.
        const char* type;
        // 8 makes the option point at a 64-bit integer, any other value at a 32-bit one.
        uint32_t size;
        bool bounded;         // offers bufs:boundedBlockLength and keeps to the length
    };

    // Order matters: the first row that yields usable output becomes the reference for those after
    // it.
    const Case cases[] = {
        { "maxBlockLength as a 4-byte atom:Int, bounded (as JUCE's wrapper always took)", LV2_BUF_SIZE__maxBlockLength, LV2_ATOM__Int, 4, true },
        { "maxBlockLength as an 8-byte atom:Int (as Audacity 3.2 gives it)", LV2_BUF_SIZE__maxBlockLength, LV2_ATOM__Int, 8, true },
        { "maxBlockLength as an atom:Long", LV2_BUF_SIZE__maxBlockLength, LV2_ATOM__Long, 8, true },
        { "maxBlockLength as a 4-byte atom:Int, without the bounded length (as lv2file)", LV2_BUF_SIZE__maxBlockLength, LV2_ATOM__Int, 4, false },
        { "nominalBlockLength only, as an 8-byte atom:Int, without the bounded length", LV2_BUF_SIZE__nominalBlockLength, LV2_ATOM__Int, 8, false },
        { "no block length, without the bounded length", nullptr, nullptr, 0, false },
    };

    /** The plug-in's state string: the document in JUCE's binary envelope, in JUCE's base64. */
    std::string stateString (const juce::File& preset)
    {
        // A file that can't be read or parsed gives null here and an empty string to main, which
        // then exits with 2.
        const auto doc = juce::parseXML (preset);
        if (doc == nullptr)
            return {};
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*doc, block);
        return block.toBase64Encoding().toStdString();
    }

    // What `retrieve` needs to answer the plug-in. `text` is a reference, so the string must
    // outlive the restore call.
    struct StateSource
    {
        LV2_URID key, stringType;
        const std::string& text;
    };

    // Callback that the plug-in calls from within restore. It knows a single key; null tells the
    // plug-in that there is no value for the one it asked for. The size includes the terminating
    // zero, as atom:String requires, and the returned pointer stays owned by the caller of
    // restore.
    const void* retrieve (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
    {
        const auto& source = *static_cast<const StateSource*> (handle);
        if (key != source.key)
            return nullptr;
        *size = source.text.size() + 1;
        *type = source.stringType;
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return source.text.c_str();
    }

    // Fixed seed, so each program run feeds the same samples. The peak stays within 0.4 + 0.05 =
    // 0.45 on channel 0 and 0.28 + 0.05 = 0.33 on channel 1, well below the limit of 1 that
    // `problemsWith` sets for the output.
    juce::AudioBuffer<float> makeInput()
    {
        juce::AudioBuffer<float> b (2, inputLength);
        juce::Random r (11);
        for (int i = 0; i < inputLength; ++i)
        {
            // A sine of about 237 Hz, loud for 4000 samples (peak 0.4) and then at a fifth of that
            // (0.08) for 5000, so that processing which reacts to level has changes to follow.
            const float tone = 0.4f * std::sin ((float) i * 0.031f) * (i % 9000 < 4000 ? 1.0f : 0.2f);
            b.setSample (0, i, tone + 0.1f * (r.nextFloat() - 0.5f));
            b.setSample (1, i, 0.7f * tone - 0.1f * (r.nextFloat() - 0.5f));
        }
        return b;
    }

    /** One instance of the plug-in, wired to its own buffers. */
    class Instance
    {
    public:
        // Instantiates, connects the ports, restores the state and activates, in that order.
        // Failures are reported through `error`, which the caller must check before it calls
        // `process`.
        Instance (const LilvPlugin* plugin, LilvWorld* world, Urids& urids, const Case& c, const std::string& state, std::string& error)
            : urids (urids)
        {
            // Options carry pointers to their values, so these locals have to live through both
            // the instantiate and the restore call, which receive the same feature list.
            const int32_t length32 = preparedLength;
            const int64_t length64 = preparedLength;
            const float sampleRate = (float) rate;
            std::vector<LV2_Options_Option> options;
            if (c.key != nullptr)
                options.push_back ({ LV2_OPTIONS_INSTANCE, 0, urids.map (c.key), c.size, urids.map (c.type),
                                     c.size == 8 ? (const void*) &length64 : (const void*) &length32 });
            options.push_back ({ LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_PARAMETERS__sampleRate), sizeof (float), urids.map (LV2_ATOM__Float), &sampleRate });
            // The all-zero entry ends the array; LV2 passes no count.
            options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });

            // Takes the address of the option array, so nothing may be appended to `options` from
            // here on: a reallocation would leave the pointer dangling. The bounded feature has no
            // data, its presence alone is the message.
            const LV2_Feature map { LV2_URID__map, &urids.feature }, opts { LV2_OPTIONS__options, options.data() },
                              bounded { LV2_BUF_SIZE__boundedBlockLength, nullptr };
            std::vector<const LV2_Feature*> features { &map, &opts };
            if (c.bounded)
                features.push_back (&bounded);
            features.push_back (nullptr);

            handle = lilv_plugin_instantiate (plugin, rate, features.data());
            if (handle == nullptr)
            {
                error = "no instance";
                return;
            }
            connect (plugin, world, error);
            if (! error.empty())
                return;

            const auto* stateInterface = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (handle, LV2_STATE__interface));
            // The state's key is the plug-in's own URI with ":StateString" appended, mapped
            // through the same `urids` the plug-in uses, so both sides compare equal numbers.
            const StateSource source { urids.map ((lilv_node_as_uri (lilv_plugin_get_uri (plugin)) + std::string (":StateString")).c_str()),
                                       urids.map (LV2_ATOM__String), state };
            // A missing state interface and a failed restore count as the same error. Activation
            // still follows, which keeps it paired with the deactivation in the destructor.
            if (stateInterface == nullptr || stateInterface->restore (lilv_instance_get_handle (handle), retrieve, (LV2_State_Handle) &source, 0, features.data()) != LV2_STATE_SUCCESS)
                error = "the state was not restored";
            lilv_instance_activate (handle);
        }

        ~Instance()
        {
            // Null when instantiation failed. The port buffers are members and so are destroyed
            // after this body, when the plug-in no longer holds pointers to them.
            if (handle != nullptr)
            {
                lilv_instance_deactivate (handle);
                lilv_instance_free (handle);
            }
        }

        /** Runs `input` through in runs whose lengths `nextLength` gives. */
        juce::AudioBuffer<float> process (const juce::AudioBuffer<float>& input, const std::function<int()>& nextLength)
        {
            // `nextLength` must return 1 to `longestRun`: zero would keep the loop from advancing,
            // and more would overrun the port buffers. The last run is cut to what remains of the
            // input.
            juce::AudioBuffer<float> output (2, input.getNumSamples());
            for (int start = 0; start < input.getNumSamples();)
            {
                const int n = std::min (nextLength(), input.getNumSamples() - start);
                for (int c = 0; c < 2; ++c)
                    std::copy (input.getReadPointer (c, start), input.getReadPointer (c, start) + n, audioIn[(size_t) c].data());
                // Needed before each run, because the plug-in replaces the output atom's header,
                // which told it the room available, with what it wrote.
                resetAtoms();
                lilv_instance_run (handle, (uint32_t) n);
                for (int c = 0; c < 2; ++c)
                    output.copyFrom (c, start, audioOut[(size_t) c].data(), n);
                start += n;
            }
            return output;
        }

        // 4 * 300 + 17 = 1217 samples. Sizes the audio buffers and also bounds the random run
        // lengths in main, so the two can't drift apart.
        static constexpr int longestRun = 4 * preparedLength + 17;

    private:
        Urids& urids;
        LilvInstance* handle = nullptr;
        // The plug-in keeps raw pointers into these buffers and `controls`, so none may be resized
        // once connected.
        std::vector<std::vector<float>> audioIn, audioOut;
        // 64-bit elements give the 8-byte alignment that atoms require.
        std::vector<std::vector<uint64_t>> atomIns, atomOuts;
        std::vector<float> controls;

        /** An empty event sequence for the plug-in to read, and the room for the one it writes. */
        void resetAtoms()
        {
            for (auto& buffer : atomIns)
            {
                auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (buffer.data());
                // The size counts what follows the atom header: just the 8-byte sequence body,
                // which means no events.
                sequence->atom = { sizeof (LV2_Atom_Sequence_Body), urids.map (LV2_ATOM__Sequence) };
                sequence->body = { 0, 0 };
            }
            // The header announces the capacity without itself: 8192 * 8 - 8 = 65528 bytes.
            for (auto& buffer : atomOuts)
                *reinterpret_cast<LV2_Atom*> (buffer.data()) = { (uint32_t) (buffer.size() * sizeof (uint64_t) - sizeof (LV2_Atom)),
                                                                 urids.map (LV2_ATOM__Chunk) };
        }

        void connect (const LilvPlugin* plugin, LilvWorld* world, std::string& error)
        {
            LilvNode* audio = lilv_new_uri (world, LV2_CORE__AudioPort);
            LilvNode* control = lilv_new_uri (world, LV2_CORE__ControlPort);
            LilvNode* atom = lilv_new_uri (world, LV2_ATOM__AtomPort);
            LilvNode* input = lilv_new_uri (world, LV2_CORE__InputPort);
            const uint32_t ports = lilv_plugin_get_num_ports (plugin);
            std::vector<float> defaults (ports);
            lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());
            // Sized once for all ports and indexed by port number, so the addresses taken in the
            // loop stay valid.
            controls.assign (ports, 0.0f);
            audioIn.reserve (ports);
            audioOut.reserve (ports);
            atomIns.reserve (ports);
            atomOuts.reserve (ports);
            for (uint32_t p = 0; p < ports; ++p)
            {
                const LilvPort* port = lilv_plugin_get_port_by_index (plugin, p);
                const bool in = lilv_port_is_a (plugin, port, input);
                void* buffer = nullptr;
                if (lilv_port_is_a (plugin, port, audio))
                {
                    auto& list = in ? audioIn : audioOut;
                    list.emplace_back ((size_t) longestRun, 0.0f);
                    buffer = list.back().data();
                }
                else if (lilv_port_is_a (plugin, port, control))
                {
                    // lilv reports NaN for a port that declares no default.
                    controls[p] = std::isnan (defaults[p]) ? 0.0f : defaults[p];
                    buffer = &controls[p];
                }
                else if (lilv_port_is_a (plugin, port, atom))
                {
                    auto& list = in ? atomIns : atomOuts;
                    list.emplace_back (8192, 0);
                    buffer = list.back().data();
                }
                else
                    error = "port " + std::to_string (p) + " is of a kind this host does not know";
                lilv_instance_connect_port (handle, p, buffer);
            }
            // `process` addresses channels 0 and 1 directly, so any other count must stop the case
            // here.
            if (audioIn.size() != 2 || audioOut.size() != 2)
                error = "not two audio inputs and two outputs";
            for (auto* node : { audio, control, atom, input })
                lilv_node_free (node);
        }
    };

    // A NaN difference would leave `largest` unchanged, so main runs `problemsWith` first to turn
    // away non-finite output. `b` needs at least as many samples as `a`.
    float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        float largest = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < a.getNumSamples(); ++i)
                largest = std::max (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));
        return largest;
    }

    // Returns an empty string when the output is usable. The last two checks keep a case from
    // passing when silence or an untouched input merely matches the reference.
    std::string problemsWith (const juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& in)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < out.getNumSamples(); ++i)
                if (const float v = out.getSample (c, i); ! std::isfinite (v) || std::abs (v) > 1.0f)
                    return "sample " + std::to_string (i) + " is " + std::to_string (v);
        if (out.getMagnitude (0, out.getNumSamples()) < 1.0e-3f)
            return "the output is silent";
        if (largestDifference (out, in) == 0.0f)
            return "the output is the input: the chain did nothing";
        return {};
    }

    /** The features the plug-in requires, as hosts check them before they instantiate it. */
    std::string requiredFeatures (const LilvPlugin* plugin)
    {
        // Joined in the order lilv lists them, which is why main accepts both orders.
        std::string list;
        LilvNodes* required = lilv_plugin_get_required_features (plugin);
        LILV_FOREACH (nodes, i, required)
            list += std::string (list.empty() ? "" : ", ") + lilv_node_as_uri (lilv_nodes_get (required, i));
        lilv_nodes_free (required);
        return list;
    }
}

// Exits with 2 for unusable arguments, before any bundle is loaded, to set that apart from the 1
// of a failed case.
int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: pelmora-lv2-options URI PRESET.brixel\n";
        return 2;
    }
    const auto state = stateString (juce::File (argv[2]));
    if (state.empty())
    {
        std::cerr << argv[2] << " holds no state document\n";
        return 2;
    }

    LilvWorld* world = lilv_world_new();
    lilv_world_load_all (world);
    LilvNode* uri = lilv_new_uri (world, argv[1]);
    // Belongs to `world`, so each instance has to be gone before the world is freed; the loop's
    // scope sees to that.
    const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
    int failures = 0;
    const auto verdict = [&] (bool ok, const std::string& what, const std::string& detail) {
        std::cout << (ok ? "[PASS] " : "[FAIL] ") << what << (detail.empty() ? "" : ": " + detail) << "\n";
        failures += ok ? 0 : 1;
    };

    if (plugin == nullptr)
        verdict (false, "the bundle is found", std::string ("no plug-in ") + argv[1] + " in LV2_PATH");
    else
    {
        const auto required = requiredFeatures (plugin);
        // Compares the whole list, so one additional required feature, such as the bounded length,
        // fails the check.
        verdict (required == LV2_URID__map ", " LV2_OPTIONS__options || required == LV2_OPTIONS__options ", " LV2_URID__map,
                 "the plug-in requires only urid:map and options", required);

        Urids urids;
        const auto input = makeInput();
        // One generator runs on through the cases, so the unbounded ones each get their own
        // sequence of run lengths and must still produce identical samples.
        juce::Random lengths (4);
        // Set by the first case without problems, which is then compared with itself and passes
        // with a difference of 0.
        std::optional<juce::AudioBuffer<float>> reference;
        for (const auto& c : cases)
        {
            std::string error;
            Instance instance (plugin, world, urids, c, state, error);
            if (! error.empty())
            {
                verdict (false, c.name, error);
                continue;
            }
            // Hosts that keep to a bounded length run at most that much; the others anything,
            // here up to four times the length and more.
            const auto output = instance.process (input, [&] { return c.bounded ? preparedLength : 1 + lengths.nextInt (Instance::longestRun); });
            if (const auto problem = problemsWith (output, input); ! problem.empty())
            {
                verdict (false, c.name, problem);
                continue;
            }
            if (! reference)
                reference = output;
            // No tolerance: neither the option's type nor the division into runs may change a
            // single sample.
            const float difference = largestDifference (output, *reference);
            verdict (difference == 0.0f, c.name, difference == 0.0f ? "the same samples as the first" : "differs from the first by up to " + std::to_string (difference));
        }
    }

    lilv_node_free (uri);
    lilv_world_free (world);
    std::cout << (failures == 0 ? "all cases passed\n" : std::to_string (failures) + " cases failed\n");
    return failures == 0 ? 0 : 1;
}
