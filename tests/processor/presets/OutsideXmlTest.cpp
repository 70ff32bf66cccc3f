/*
 * Feeds sound and broken XML to the shared parser, then sends broken documents to the places where
 * one enters the plugin, and expects each refusal to carry a known sentence. The first test calls
 * OutsideXml::parse on a table of texts. The second crosses payloads with entry points, writing
 * each text to a file in a temporary library folder before asking the entry point whether it
 * refused. The third hands the file-based entry points a pipe, a device link and a directory. The
 * last two tests keep one processor for all their rows, so a row that changes its state can also
 * upset later rows.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <string>

#include "processor/PluginProcessor.h"
#include "processor/presets/OutsideXml.h"
#include "processor/presets/PresetFile.h"
#include "processor/presets/ShapePresets.h"
#include "processor/presets/ZorelSettings.h"
#include "support/MessageLoop.h"
#include "support/TestSupport.h"

namespace zorel
{
namespace
{
// Writes the opening tags, the inside text, then as many closing tags, so the result is well
// formed whenever the inside is. For example nested (2, "x") gives <a><a>x</a></a>, and zero
// levels give the inside alone.
std::string nested (int levels, const std::string& inside = {})
{
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += "<a>";
    text += inside;
    for (int i = 0; i < levels; ++i)
        text += "</a>";
    return text;
}

TEST (OutsideXml, ChecksTheMarkupBeforeTheParserSeesIt)
{
    struct Case
    {
        const char* name;
        std::string text;
        // The kind matters even for small texts, because the byte limit is looked up by it.
        OutsideXmlKind kind;
        const char* refusal; // null: accepted
    };
    // Rows keep only the c_str() pointer, so this string has to stay alive and unchanged for as
    // long as the table is used.
    const std::string tooDeep = "The document is nested too deeply.";
    // The first two rows fix the depth limit as inclusive: maxDepth levels parse, one more does
    // not. In the oversized row the attribute value alone fills the limit, so the markup around it
    // goes over. In the hidden nesting row, a counter that takes the stray quote after the slash
    // as the start of a value would skip 100 levels as quoted text. In the last row, byte F3 opens
    // a four-byte UTF-8 sequence but is followed by the letter i, which cannot continue it.
    const Case cases[] = {
        { "as deep as allowed", nested (OutsideXml::maxDepth), OutsideXmlKind::settings, nullptr },
        { "one level deeper", nested (OutsideXml::maxDepth + 1), OutsideXmlKind::settings, tooDeep.c_str() },
        { "tens of thousands of levels", nested (40000), OutsideXmlKind::preset, tooDeep.c_str() },
        { "empty elements do not nest", "<a>" + std::string (3000, ' ') + nested (1, "<b/><b/><b x='1'/>") + "</a>",
          OutsideXmlKind::settings, nullptr },
        { "markup characters inside quotes, comments and character data",
          "<?xml version=\"1.0\"?><!-- <!DOCTYPE x> <a><a> --><a b=\">\" c='/>'><![CDATA[<a><a><!DOCTYPE]]></a>",
          OutsideXmlKind::shape, nullptr },
        { "a document type naming a device", "<!DOCTYPE a SYSTEM \"/dev/zero\"><a>&x;</a>", OutsideXmlKind::settings,
          "The document declares a document type or entities, which are not accepted." },
        { "an entity declaration", "<a/><!ENTITY x \"y\">", OutsideXmlKind::preset,
          "The document declares a document type or entities, which are not accepted." },
        { "text over the kind's limit", "<a b=\"" + std::string (OutsideXml::maxBytes (OutsideXmlKind::shape), 'x') + "\"/>",
          OutsideXmlKind::shape, "The document is too large." },
        { "not XML", "hello", OutsideXmlKind::hostState, OutsideXml::notWellFormed },
        { "a processing instruction before text inside an element", "<?xml version=\"1.0\"?><a><?x?>t</a>",
          OutsideXmlKind::settings, "The document holds a processing instruction after its start." },
        { "nesting hidden from a count that trusts quotes", "<a x=\"1\"/\" " + nested (100) + " \">",
          OutsideXmlKind::preset, OutsideXml::notWellFormed },
        { "malformed UTF-8", "<a><?x \xf3ion<?x v\r\x81X=\"0\"?></a>", OutsideXmlKind::shape,
          "The document is not valid UTF-8 text." },
    };

    for (const auto& c : cases)
    {
        // Fresh for every row, so a sentence from an earlier row cannot satisfy a later check.
        juce::String refusal;
        const auto xml = OutsideXml::parse (c.text.data(), c.text.size(), c.kind, refusal);
        if (c.refusal == nullptr)
        {
            EXPECT_NE (xml, nullptr) << c.name << ": " << refusal;
        }
        else
        {
            // A null result alone would also pass for the wrong reason, such as a deep document
            // refused as malformed, so the sentence is compared as well.
            EXPECT_EQ (xml, nullptr) << c.name;
            EXPECT_EQ (refusal, juce::String (c.refusal)) << c.name;
        }
    }
}

// The text of one hostile document whose root is given, with its attributes.
struct Payload
{
    const char* name;
    // A function rather than a fixed string, because root, attributes and limit belong to the
    // entry point being tried. The document then looks right for that entry point apart from its
    // one fault. Only the oversized payload uses the limit.
    std::function<std::string (const std::string& root, const std::string& attributes, size_t limit)> text;
};

// The last payload pads an attribute with as many spaces as the limit allows, and the tag around
// it takes the document past the limit. The entity payload names the secret.txt that the test
// places beside the file.
const Payload payloads[] = {
    { "deep nesting",
      [] (const std::string& root, const std::string& attributes, size_t)
      { return "<" + root + " " + attributes + ">" + nested (8000) + "</" + root + ">"; } },
    { "a document type reading a device",
      [] (const std::string& root, const std::string& attributes, size_t)
      { return "<!DOCTYPE " + root + " SYSTEM \"/dev/zero\"><" + root + " " + attributes + ">&x;</" + root + ">"; } },
    { "an external entity beside the file",
      [] (const std::string& root, const std::string& attributes, size_t)
      {
          return "<!DOCTYPE " + root + " [<!ENTITY x SYSTEM \"secret.txt\">]><" + root + " " + attributes
                 + " frontplatePngPath=\"&x;\"/>";
      } },
    { "a document over its limit",
      [] (const std::string& root, const std::string& attributes, size_t limit)
      { return "<" + root + " " + attributes + " pad=\"" + std::string (limit, ' ') + "\"/>"; } },
};

// One place outside text enters; true when it refused the payload with its own
// sentence and left everything as it was.
struct EntryPoint
{
    const char* name;
    const char* root;
    const char* attributes;
    // Used only to size the payload through maxBytes, so the oversized document exceeds the limit
    // of this particular entry point.
    OutsideXmlKind kind;
    // Receives the document both ways: host state takes the text as a memory block, the other rows
    // read the file.
    std::function<bool (const juce::File& file, const std::string& text)> refuses;
};

TEST (OutsideXml, EveryEntryPointRefusesHostileDocumentsWithItsSentence)
{
    test::TempFolder folder;
    // Set before the processor is built and declared after the folder, so it is also destroyed
    // before the folder is.
    test::ScopedEnv root { "ZOREL_LIBRARY_ROOT", folder.folder.getFullPathName().toRawUTF8() };
    (folder / "secret.txt").replaceWithText ("secret");

    ZorelAudioProcessor processor;
    auto* density = processor.getParameterTree().getParameter ("zoruvezi_density");
    // Moves a parameter before the snapshots are taken, so a refusal that put the sound back to
    // its starting values would show up as a changed fingerprint.
    density->setValueNotifyingHost (0.9f);
    const auto sound = processor.createPresetFingerprint();
    const auto presetName = processor.getCurrentPreset().name;
    const auto history = processor.getUndoManager().getUndoDescriptions();

    // Reads the processor anew on each call and compares sound, preset name and undo history, so a
    // load that was applied and then rolled back through a new undo step would still be noticed.
    const auto unchanged = [&]
    {
        return processor.createPresetFingerprint() == sound && processor.getCurrentPreset().name == presetName
               && processor.getUndoManager().getUndoDescriptions() == history;
    };

    // Each row's root and attributes suit its reader. Settings report no error text, so their
    // refusal is recognised by getting the default settings back.
    const EntryPoint entryPoints[] = {
        { "preset file", "PARAMETERS", "version=\"19\" kind=\"zorel-preset\" name=\"P\"", OutsideXmlKind::preset,
          [] (const juce::File& file, const std::string&)
          {
              juce::String error;
              return ! readPresetFile (file, error).isValid() && error == "Could not read preset file.";
          } },
        { "preset load", "PARAMETERS", "version=\"19\" kind=\"zorel-preset\" name=\"P\"", OutsideXmlKind::preset,
          [&] (const juce::File& file, const std::string&)
          {
              // Stays without a value until the callback runs, which keeps "not answered yet"
              // apart from an empty message.
              std::optional<juce::String> message;
              processor.loadPresetFileAsync (file, [&] (PreparationResult, const juce::String& m) { message = m; });
              // The refusal always comes; only a hang may fail the wait, not a
              // machine too busy to read a document at the limit in seconds.
              return test::pumpMessagesUntil ([&] { return message.has_value(); }, 120000)
                     && *message == "Preset file is invalid." && unchanged();
          } },
        { "host state", "PARAMETERS", "version=\"19\" kind=\"host-state\"", OutsideXmlKind::hostState,
          [&] (const juce::File&, const std::string& text)
          {
              // Builds the block by hand: four marker bytes, a length that counts the terminating
              // zero, then the text with that zero. A text of 10 bytes gives a length of 11 and a
              // block of 19 bytes.
              juce::MemoryOutputStream block;
              block.write ("VC2!", 4);
              block.writeInt ((int) text.size() + 1);
              block.write (text.data(), text.size() + 1);
              // Created just before the restore, so the single line expected below can only come
              // from it.
              test::CapturingLogger log;
              processor.setStateInformation (block.getData(), (int) block.getDataSize());
              // setStateInformation returns nothing, so the log tells the outcome. Unlike the
              // preset and shape rows, this one expects the parser's own sentence, which begins
              // with "The document".
              return log.lines().size() == 1 && log.containsStartingWith ("Host state restore failed: The document")
                     && unchanged();
          } },
        { "settings", "ZorelSettings", "version=\"1\" editorScalePercent=\"150\"", OutsideXmlKind::settings,
          [] (const juce::File& file, const std::string&) { return ZorelSettings::load (file) == ZorelSettings {}; } },
        { "shape import", "shape", "version=\"1\"", OutsideXmlKind::shape,
          [&] (const juce::File& file, const std::string&)
          {
              juce::String error;
              return importShapePreset (file, folder.folder, error) == juce::File() && error == "Invalid shape file.";
          } },
    };

    for (const auto& entry : entryPoints)
        for (const auto& payload : payloads)
        {
            const auto text = payload.text (entry.root, entry.attributes, OutsideXml::maxBytes (entry.kind));
            const auto file = folder / "hostile.xml";
            // The same file is overwritten for every pair. A failed write has to stop the test, or
            // the entry point would be tried with the previous payload.
            ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));
            EXPECT_TRUE (entry.refuses (file, text)) << entry.name << ", " << payload.name;
        }
}

// Files that are not files: a pipe waits for a writer, a device never ends.
TEST (OutsideXml, EveryEntryPointRefusesWhatIsNotARegularFile)
{
    test::TempFolder folder;
    test::ScopedEnv root { "ZOREL_LIBRARY_ROOT", folder.folder.getFullPathName().toRawUTF8() };
    const auto pipe = folder / "pipe.zrpreset";
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto device = folder / "device.zrpreset";
    // Called on the target, with the link to create as its argument; false means an existing file
    // is not replaced.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (device, false));
    const auto directory = folder / "folder.zrpreset";
    ASSERT_TRUE (directory.createDirectory());

    ZorelAudioProcessor processor;
    const auto presetName = processor.getCurrentPreset().name;

    // Host state has no row here because it arrives as bytes in memory and never as a file.
    const std::pair<const char*, std::function<bool (const juce::File&)>> entryPoints[] = {
        { "preset file",
          [] (const juce::File& file)
          {
              juce::String error;
              return ! readPresetFile (file, error).isValid() && error == "Could not read preset file.";
          } },
        { "preset load",
          [&] (const juce::File& file)
          {
              std::optional<juce::String> message;
              processor.loadPresetFileAsync (file, [&] (PreparationResult, const juce::String& m) { message = m; });
              return test::pumpMessagesUntil ([&] { return message.has_value(); })
                     && *message == "Preset file is invalid." && processor.getCurrentPreset().name == presetName;
          } },
        { "settings", [] (const juce::File& file) { return ZorelSettings::load (file) == ZorelSettings {}; } },
        { "shape import",
          [&] (const juce::File& file)
          {
              juce::String error;
              return importShapePreset (file, folder.folder, error) == juce::File() && error == "Invalid shape file.";
          } },
    };

    // Every entry point meets all three, twelve pairs in total. A reader that opened the pipe and
    // waited would hang here rather than fail.
    for (const auto& [name, refuses] : entryPoints)
        for (const auto& file : { pipe, device, directory })
            EXPECT_TRUE (refuses (file)) << name << ", " << file.getFileName();
}

} // namespace
} // namespace zorel
