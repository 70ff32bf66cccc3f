/*
 * Pins down the tree a processor writes for its sound, the canonical form other trees are brought
 * into, the fingerprint text made from that form, and the preset file around it. Much of the
 * expected text is spelled out, so a change in property order, defaults, number format or line
 * ends fails here. The modified flag compares a recorded fingerprint with the live one, which
 * works only if equal sounds give the same text; the fixed point test guards that for trees with
 * modulation versions 1 to 3. The file tests cover naming, replacement and refusal.
 */
#include <string>

#include <gtest/gtest.h>

#include "processor/modulation/ModulationTestTrees.h"
#include "processor/PluginProcessor.h"
#include "processor/modulation/ModulationTargetList.h"
#include "processor/presets/PresetFile.h"
#include "processor/presets/PresetState.h"
#include "support/TestSupport.h"

namespace zorel
{
namespace
{
using test::treeFromXml;
using test::xmlText;

// Expected text of one built-in modulation source at its defaults. Only id and type vary:
// fixedSource (4, "key") starts with id="4" type="key" and goes on with the shared attributes. The
// two leading spaces are the indentation inside the modulation element, so they belong to the
// comparison.
std::string fixedSource (int id, const char* type)
{
    return "  <source id=\"" + std::to_string (id) + "\" type=\"" + type
           + R"(" trigger="grain" linked="0" name="" bypassed="0" evolution="0" advance="lifetime" grainLength="1" wraps="4" sync="0" hz="1.0" division="6" smooth="0.0"/>)";
}

TEST (PresetStateTree, FreshProcessorWritesTheDefaultSound)
{
    ZorelAudioProcessor processor;
    const auto state = processor.createPresetState();
    ASSERT_TRUE (state.isValid());
    ASSERT_TRUE (state.hasType ("PARAMETERS"));
    // The version is the sole property of the root. The kind and name are added for the file, so
    // renaming a preset does not change its fingerprint.
    ASSERT_EQ (state.getNumProperties(), 1);
    EXPECT_EQ (state.getProperty ("version").toString(), "19");

    // One PARAM per parameter, in host order, each at its default.
    const auto& all = processor.getParameters();
    // The two extra children are materials and modulation, which follow the parameters in that
    // order.
    ASSERT_EQ (state.getNumChildren(), all.size() + 2);
    for (int i = 0; i < all.size(); ++i)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (all[i]);
        const auto param = state.getChild (i);
        ASSERT_TRUE (param.hasType ("PARAM"));
        ASSERT_EQ (param.getNumProperties(), 2);
        EXPECT_EQ (param.getProperty ("id").toString(), ranged->getParameterID());
        // The tree holds values in the parameter's own units while getDefaultValue is normalised,
        // hence the conversion. Both sides come from the same float calculation, so they can be
        // compared exactly.
        EXPECT_EQ ((double) param.getProperty ("value"), (double) ranged->convertFrom0to1 (ranged->getDefaultValue()))
            << ranged->getParameterID();
    }
    EXPECT_EQ (xmlText (state.getChild (0)), R"(<PARAM id="material_selector" value="0.0"/>)");
    EXPECT_EQ (xmlText (state.getChildWithProperty ("id", "drone_mode")), R"(<PARAM id="drone_mode" value="0.0"/>)");

    // Empty slots are written too, so a preset describes six layers even when nothing is loaded.
    EXPECT_EQ (xmlText (state.getChildWithName ("materials")), R"(<materials>
  <material index="0" path="" displayName="Drop sample" libraryKey="" loaded="0" playbackState="0"/>
  <material index="1" path="" displayName="Drop sample" libraryKey="" loaded="0" playbackState="0"/>
  <material index="2" path="" displayName="Drop sample" libraryKey="" loaded="0" playbackState="0"/>
  <material index="3" path="" displayName="Drop sample" libraryKey="" loaded="0" playbackState="0"/>
  <material index="4" path="" displayName="Drop sample" libraryKey="" loaded="0" playbackState="0"/>
  <material index="5" path="" displayName="Drop sample" libraryKey="" loaded="0" playbackState="0"/>
</materials>)");

    // Modulation is the last child, one place after materials, which sits at index all.size(). A
    // new processor already has its seven fixed sources, numbered 0 to 6, without routes.
    EXPECT_EQ (xmlText (state.getChild (all.size() + 1)),
               R"(<modulation format="modulators" version="3">)" "\n" + fixedSource (0, "macroX") + "\n"
                   + fixedSource (1, "macroY") + "\n" + fixedSource (2, "macro1") + "\n" + fixedSource (3, "macro2") + "\n"
                   + fixedSource (4, "key") + "\n" + fixedSource (5, "velocity") + "\n" + fixedSource (6, "random")
                   + "\n</modulation>");

    // The fingerprint is that tree in the default text form.
    const auto fingerprint = processor.createPresetFingerprint();
    EXPECT_TRUE (fingerprint.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_TRUE (fingerprint.contains ("\r\n  <PARAM id=\"material_selector\" value=\"0.0\"/>\r\n"));
    // The writer wraps long attribute lists, and the rest lines up under the first attribute. That
    // wrapping is part of the fingerprint, so changing the text format would make recorded
    // fingerprints stop matching.
    EXPECT_TRUE (fingerprint.contains (
        "<material index=\"0\" path=\"\" displayName=\"Drop sample\" libraryKey=\"\" loaded=\"0\"\r\n              "
        "playbackState=\"0\"/>"));
    // With the CRLF pairs taken out, any line feed still left would be a bare one.
    EXPECT_FALSE (fingerprint.replace ("\r\n", "").contains ("\n"));
}

// Every kind of parameter, every part of a material entry and a modulation
// document of the given version.
std::string richTree (int modulationVersion)
{
    // Indexed directly by version; entry 0 is a filler, so the argument has to be 1, 2 or 3. The
    // ids differ on purpose from the fixed numbering: version 1 has macroX as 7, where a new
    // processor writes 0. Between them the entries use ranges with and without min, the unipolar,
    // inverted and bypassed flags, drawn shapes, a library shape key and a source with two routes.
    const std::string sources[] = {
        "",
        R"(<source id="0" type="random" name="Old"><route target="zoruvezi_density" min="0.1" max="0.4"/></source>
           <source id="1" type="shape" name="Bend"><route target="material_2_pan" min="-0.5" max="0.5" unipolar="0"/>
             <shape name="Mine" version="1"><point x="0" y="0.2" bend="0.3"/><point x="0.4" y="0.9"/><point x="1" y="0"/></shape></source>
           <source id="7" type="macroX" name="Axis"><route target="zoruvezi_pitch" min="-3" max="3"/></source>)",
        R"(<source id="0" type="macroX" name="X"><route target="zoruvezi_width" max="0.5"/></source>
           <source id="9" type="shape"><route target="material_6_probe" min="0.2" max="0.8" inverted="1"/></source>
           <source id="2" type="random" trigger="free" hz="3.5"><route target="fx_space_mix" max="0.25" bypassed="1"/></source>)",
        R"(<source id="13" type="shape" phase="0.25" loop="off" grid="8" shapeLibraryKey="shapes/a.zrshape">
             <shape name="Steps" version="1"><point x="0" y="1"/><point x="0.5" y="0.5" bend="-1" handleX="0.2"/><point x="1" y="0"/></shape>
             <route target="material_1_fragment" min="-10" max="40"/></source>
           <source id="4" type="key"><route target="material_3_tune" min="-12" max="12"/></source>
           <source id="6" type="random" grid="16" step="1"><route target="zoruvezi_density" max="1"/><route target="fx_delay_mix" max="0.3"/></source>)",
    };
    // Far from canonical in several ways: the root version is 18, the parameter list is partial,
    // slot 3 comes before slot 0, the marker points run 0.9, 0.1, 0.333333333333, and the
    // suppressed position 0.7 appears twice. A pass that leaves some of this unsettled would show
    // up as a difference in the second pass.
    return R"(<PARAMETERS version="18" kind="zorel-preset" name="Rich">
  <PARAM id="fx_ladder_drive" value="3.33333"/>
  <PARAM id="fx_ladder_cutoff" value="1234.5"/>
  <PARAM id="material_1_root" value="71"/>
  <PARAM id="fx_ladder_mode" value="0"/>
  <PARAM id="drone_mode" value="1"/>
  <PARAM id="material_2_fragment" value="12.25"/>
  <PARAM id="output_gain" value="0.8"/>
  <PARAM id="fx_eq_1_frequency" value="9000"/>
  <PARAM id="zoruvezi_pitch" value="-7.77"/>
  <materials>
    <material index="3" path="/x/y.wav" displayName="Y" libraryKey="" loaded="1" playbackState="3">
      <markers version="1" threshold="0.61" minimumLengthMs="33.3" enabled="1" fragmentLocked="1">
        <point position="0.9" automatic="1"/><point position="0.1" automatic="0"/><point position="0.333333333333" automatic="0"/>
        <suppressed position="0.7"/><suppressed position="0.05"/><suppressed position="0.7"/>
      </markers>
    </material>
    <material index="0" path="" displayName="Lib" libraryKey="materials/lib.flac" loaded="1" playbackState="1"/>
  </materials>
  <modulation format="modulators" version=")"
           + std::to_string (modulationVersion) + R"(">)" + sources[modulationVersion] + R"(</modulation>
</PARAMETERS>)";
}

TEST (PresetStateTree, CanonicalFormIsAFixedPoint)
{
    ZorelAudioProcessor processor;
    for (int version = 1; version <= 3; ++version)
    {
        SCOPED_TRACE (version);
        juce::String error;
        const auto once = processor.canonicalPresetState (treeFromXml (richTree (version)), error);
        ASSERT_TRUE (once.isValid()) << error;
        // Feeds the result back in. A fixed point means the second pass finds nothing left to
        // sort, round, fill in or renumber.
        const auto twice = processor.canonicalPresetState (once, error);
        ASSERT_TRUE (twice.isValid()) << error;
        EXPECT_EQ (presetStateText (twice), presetStateText (once));

        // Through the text form too, as files and fingerprints carry it.
        const auto reread = processor.canonicalPresetState (treeFromXml (presetStateText (once).toStdString()), error);
        // Catches values that change when written as text and parsed again, which comparing trees
        // in memory would miss.
        EXPECT_EQ (presetStateText (reread), presetStateText (once));
        // A raw tree is made canonical before it is turned into a fingerprint, so a file in an
        // older form can match the live sound.
        EXPECT_EQ (processor.createPresetFingerprint (treeFromXml (richTree (version))), presetStateText (once));

        // The sources survived the renumbering with their routes.
        int routes = 0;
        // Adds one for each source that has children, however many, so a source with two routes
        // still adds one. Sources that lost their contents add nothing.
        for (const auto& source : once.getChildWithName ("modulation"))
            routes += source.getNumChildren() > 0 ? 1 : 0;
        EXPECT_GE (routes, 2);
    }
}

TEST (PresetStateTree, FingerprintFollowsTheSoundExactly)
{
    ZorelAudioProcessor processor;
    const auto before = processor.createPresetFingerprint();
    ASSERT_TRUE (before.isNotEmpty());
    // Records the current text as the clean state; from here on the modified flag is the
    // comparison with it.
    processor.recordCurrentPreset ({}, before, {});
    EXPECT_FALSE (processor.isCurrentPresetModified());

    auto* density = processor.getParameterTree().getParameter ("zoruvezi_density");
    // Kept in normalised form, the same form it is set back in, so no conversion can shift the
    // value and the text matches again exactly.
    const float original = density->getValue();
    // This 0.8 is normalised, not a density in plain units.
    density->setValueNotifyingHost (0.8f);
    EXPECT_NE (processor.createPresetFingerprint(), before);
    EXPECT_TRUE (processor.isCurrentPresetModified());
    density->setValueNotifyingHost (original);
    EXPECT_EQ (processor.createPresetFingerprint(), before);
    EXPECT_FALSE (processor.isCurrentPresetModified());

    // A modulation edit moves it as well.
    const auto target = findModulationTarget ("zoruvezi_density");
    ASSERT_TRUE (target.has_value());
    processor.getModulationModel().add ({ domain::ModulatorId::module1, *target });
    // The density parameter is back at its original value here, so the difference can come only
    // from the new route.
    EXPECT_NE (processor.createPresetFingerprint(), before);

    // A stored tree the validator refuses has no fingerprint, so it reads as modified.
    EXPECT_EQ (processor.createPresetFingerprint (treeFromXml (R"(<PARAMETERS version="15"/>)")), juce::String());
    processor.recordCurrentPreset ({}, {}, {});
    EXPECT_TRUE (processor.isCurrentPresetModified());
}

TEST (PresetStateTree, CaptureWritesTheEqBandsInOrder)
{
    // Bands set out of order are saved as the sound plays them.
    ZorelAudioProcessor processor;
    // Band 1 goes above band 3, and band 2 is not written. The saved state then has 1000 for the
    // three of them: band 1 comes down from 5000 and band 3 comes up from 500.
    const std::pair<const char*, float> writes[] = { { "fx_eq_1_frequency", 5000.0f }, { "fx_eq_3_frequency", 500.0f } };
    for (const auto& [id, plain] : writes)
    {
        auto* parameter = processor.getParameterTree().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    }

    const auto state = processor.createPresetState();
    // Bands count from 0 here and from 1 in the parameter ids. The small tolerance allows for the
    // trip through the normalised range.
    for (int band = 0; band < 3; ++band)
        EXPECT_NEAR ((double) state.getChildWithProperty ("id", "fx_eq_" + juce::String (band + 1) + "_frequency")
                         .getProperty ("value"),
                     1000.0, 0.001)
            << band;
}

TEST (PresetFile, WritesTheFileFormThroughATemporaryFile)
{
    test::TempFolder folder;
    // Another extension is replaced and a missing one added, while an existing preset extension is
    // recognised in any case and kept as typed.
    EXPECT_EQ (presetFileFor (folder / "Pad.xml"), folder / "Pad.zrpreset");
    EXPECT_EQ (presetFileFor (folder / "Pad"), folder / "Pad.zrpreset");
    EXPECT_EQ (presetFileFor (folder / "Pad.ZRPRESET"), folder / "Pad.ZRPRESET");

    ZorelAudioProcessor processor;
    const auto target = presetFileFor (folder / "Warm Pad.xml");
    // An older file is already there, so the write has to replace it, not just create one.
    target.replaceWithText ("old");
    // Adds the kind and the name to the bare state; the name comes from the target file, not from
    // the processor.
    const auto tree = presetFileTree (processor.createPresetState(), target.getFileNameWithoutExtension());
    ASSERT_TRUE (writePresetFile (tree, target));

    const auto text = target.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PARAMETERS version=\"19\" kind=\"zorel-preset\" name=\"Warm Pad\">\r\n"))
        << text.substring (0, 120);
    // Folders are counted as well, so a temporary file left behind would make this 2.
    EXPECT_EQ (folder.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    juce::String error;
    const auto read = readPresetFile (target, error);
    ASSERT_TRUE (read.isValid()) << error;
    // The file carries a kind and a name that the live state lacks, and the fingerprints still
    // agree, so neither counts as part of the sound.
    EXPECT_EQ (processor.createPresetFingerprint (read), processor.createPresetFingerprint());

    // A target that cannot be replaced is left as it was, with no temporary file beside it.
    const auto blocked = folder / "Blocked.zrpreset";
    // Creates Blocked.zrpreset as a folder that is not empty, so the final replacement fails after
    // the tree is ready to be written.
    blocked.getChildFile ("inside").create();
    EXPECT_FALSE (writePresetFile (tree, blocked));
    EXPECT_TRUE (blocked.isDirectory());
    // The preset written above and the blocked folder, nothing else.
    EXPECT_EQ (folder.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);

    // Text that does not parse gets one message; a readable document of the wrong kind or with the
    // wrong root gets the other.
    const struct
    {
        const char* text;
        const char* error;
    } refused[] = { { "not xml", "Could not read preset file." },
                    { R"(<PARAMETERS version="19" kind="host-state"/>)", "Preset file is invalid." },
                    { R"(<PRESET version="19" kind="zorel-preset"/>)", "Preset file is invalid." } };
    for (const auto& r : refused)
    {
        SCOPED_TRACE (r.text);
        const auto file = folder / "refused.zrpreset";
        file.replaceWithText (r.text);
        // Cleared each time, so a message left by the previous case cannot satisfy the check.
        error.clear();
        EXPECT_FALSE (readPresetFile (file, error).isValid());
        EXPECT_EQ (error, r.error);
    }
    const auto lower = folder / "lower.zrpreset";
    // The root name is matched without regard to case. The element is also empty, so reading a
    // file does not check that the sound in it is complete.
    lower.replaceWithText (R"(<parameters version="19" kind="zorel-preset"/>)");
    EXPECT_TRUE (readPresetFile (lower, error).isValid());
}
} // namespace
} // namespace zorel
