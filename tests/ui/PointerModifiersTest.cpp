/*
 * Checks how mouse buttons and modifier keys are turned into gestures, on macOS and elsewhere. One
 * table feeds hand-made PointerModifiers records to the predicates, so the macOS rules are tested
 * on any host. A second test checks the step before that, where readModifiers turns the
 * framework's flags into such a record, and is skipped on macOS. The last test covers key presses,
 * which are matched by their key and modifiers without a pointer record.
 */
#include <gtest/gtest.h>

#include "ui/PointerModifiers.h"

namespace zorel::zorelui
{
namespace
{
using juce::ModifierKeys;

// Holds one answer per predicate, in the order of the table's right-hand columns. The rows are
// filled by position and every field is a bool, so reordering the fields would shift the answers
// without a compile error.
struct Expected
{
    bool plain, modulationPopup, knobMenu, context, fine, commandClick, shortcut;
};

// The platform is kept beside the record because only isShortcutHeld takes it. The other
// predicates see nothing but the record.
struct Case
{
    const char* name;
    PointerModifiers record;
    KeyPlatform platform;
    Expected expected;
};

// What each gesture means to every predicate, as a Linux host and as macOS report it.
// Off macOS `command` is never set: the Command rules only come from macOS records.
const Case cases[] = {
    // clang-format off
    //                                   L      R      M      Sh     Ctl    Alt    Cmd                          plain  mPop   kMenu  ctx    fine   cmdClk short
    { "plain left",        { true,  false, false, false, false, false, false }, KeyPlatform::other, { true,  false, false, false, false, false, false } },
    { "ctrl left",         { true,  false, false, false, true,  false, false }, KeyPlatform::other, { false, false, false, true,  false, false, true  } },
    { "right",             { false, true,  false, false, false, false, false }, KeyPlatform::other, { false, true,  true,  true,  false, false, false } },
    { "ctrl right",        { false, true,  false, false, true,  false, false }, KeyPlatform::other, { false, true,  true,  true,  false, false, true  } },
    { "ctrl left right",   { true,  true,  false, false, true,  false, false }, KeyPlatform::other, { false, true,  true,  true,  false, false, true  } },
    { "ctrl middle",       { false, false, true,  false, true,  false, false }, KeyPlatform::other, { false, true,  true,  true,  false, false, true  } },
    { "shift left",        { true,  false, false, true,  false, false, false }, KeyPlatform::other, { true,  false, false, false, true,  false, false } },
    { "alt left",          { true,  false, false, false, false, true,  false }, KeyPlatform::other, { true,  false, false, false, false, false, false } },
    { "ctrl shift left",   { true,  false, false, true,  true,  false, false }, KeyPlatform::other, { false, false, false, true,  true,  false, true  } },
    { "ctrl, no button",   { false, false, false, false, true,  false, false }, KeyPlatform::other, { false, true,  true,  true,  false, false, true  } },
    { "mac cmd left",      { true,  false, false, false, false, false, true  }, KeyPlatform::macOS, { true,  false, false, false, true,  true,  true  } },
    { "mac ctrl left",     { true,  false, false, false, true,  false, false }, KeyPlatform::macOS, { false, false, false, true,  false, false, false } },
    { "mac cmd shift",     { true,  false, false, true,  false, false, true  }, KeyPlatform::macOS, { true,  false, false, false, true,  true,  true  } },
    { "mac cmd right",     { false, true,  false, false, false, false, true  }, KeyPlatform::macOS, { false, true,  true,  true,  true,  false, true  } },
    // clang-format on
};

// Runs every row through all seven predicates, so a change to one gesture shows its effect on the
// others. With left and right held together the right button decides: "ctrl left right" expects
// the same answers as "ctrl right".
TEST (PointerModifiers, EachGestureMeansTheSameToEveryPredicate)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto& m = c.record;
        EXPECT_EQ (isPlainLeftPress (m), c.expected.plain);
        EXPECT_EQ (isModulationPopupPress (m), c.expected.modulationPopup);
        EXPECT_EQ (isKnobMenuPress (m), c.expected.knobMenu);
        EXPECT_EQ (isContextPress (m), c.expected.context);
        EXPECT_EQ (isFine (m), c.expected.fine);
        EXPECT_EQ (isCommandClick (m), c.expected.commandClick);
        // "ctrl left" and "mac ctrl left" hold the same record and differ only in platform. The
        // shortcut is held in the first and not in the second, where Command takes that part;
        // their other six answers agree.
        EXPECT_EQ (isShortcutHeld (m, c.platform), c.expected.shortcut);
    }
}

TEST (PointerModifiers, OffMacTheFrameworksCommandFlagIsReadAsCtrlOnly)
{
    // On macOS Ctrl and Command are separate bits, so the rows below, which expect a single bit to
    // mean Ctrl, do not describe that host.
    if (currentKeyPlatform == KeyPlatform::macOS)
        GTEST_SKIP() << "the framework has a separate Command flag here";

    struct Row
    {
        int flags;
        PointerModifiers record;
    };
    // Off macOS the framework's command flag is the same bit as its Ctrl flag. Reading both would
    // set two fields for one key, so the last field, command, has to stay false even in the Ctrl
    // rows. The last row holds no button and must leave all three button fields false.
    const Row rows[] = {
        { ModifierKeys::ctrlModifier | ModifierKeys::leftButtonModifier, { true, false, false, false, true, false, false } },
        { ModifierKeys::rightButtonModifier, { false, true, false, false, false, false, false } },
        { ModifierKeys::shiftModifier | ModifierKeys::leftButtonModifier, { true, false, false, true, false, false, false } },
        { ModifierKeys::altModifier | ModifierKeys::middleButtonModifier, { false, false, true, false, false, true, false } },
        { ModifierKeys::ctrlModifier | ModifierKeys::shiftModifier, { false, false, false, true, true, false, false } },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.flags);
        // Compares the records as a whole, so a field that is set by mistake fails as well as one
        // that is missing.
        EXPECT_EQ (readModifiers (ModifierKeys (r.flags)), r.record);
    }

    // A Ctrl+left press reaches the modulation drag, never the menu or the fine mode.
    const auto ctrlLeft = readModifiers (ModifierKeys (ModifierKeys::ctrlModifier | ModifierKeys::leftButtonModifier));
    EXPECT_FALSE (isModulationPopupPress (ctrlLeft));
    EXPECT_FALSE (isKnobMenuPress (ctrlLeft));
    // The table above expects Command with the left button to be fine. If the shared bit were also
    // read as Command, every Ctrl+left drag here would turn fine.
    EXPECT_FALSE (isFine (ctrlLeft));
}

TEST (PointerModifiers, ShortcutKeyPressesWantTheShortcutKeyAndNothingElseButShift)
{
    // Asks for the host's own shortcut key, so the same rows hold on every platform.
    const int shortcut = shortcutModifierFlag();
    struct Row
    {
        juce::KeyPress key;
        bool withShift;
        bool expected;
    };
    // The key matches in either case. Shift has to agree exactly with withShift: leaving it out
    // when it is wanted fails, and so does holding it when it is not. Two commands on one letter,
    // one of them with Shift, can therefore never both answer the same press. Alt fails whether it
    // is added to the shortcut key or replaces it.
    const Row rows[] = {
        { juce::KeyPress ('z', ModifierKeys (shortcut), 0), false, true },
        { juce::KeyPress ('Z', ModifierKeys (shortcut), 0), false, true },
        { juce::KeyPress ('z', ModifierKeys (shortcut | ModifierKeys::shiftModifier), 0), true, true },
        { juce::KeyPress ('z', ModifierKeys (shortcut | ModifierKeys::shiftModifier), 0), false, false },
        { juce::KeyPress ('z', ModifierKeys (shortcut), 0), true, false },
        { juce::KeyPress ('z', ModifierKeys (shortcut | ModifierKeys::altModifier), 0), false, false },
        { juce::KeyPress ('z', ModifierKeys (ModifierKeys::altModifier), 0), false, false },
        { juce::KeyPress ('z'), false, false },
        { juce::KeyPress ('y', ModifierKeys (shortcut), 0), false, false },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.key.getTextDescription());
        // Every row is asked about 'Z', so the 'y' row fails on the key alone, its modifiers being
        // right.
        EXPECT_EQ (isShortcutKeyPress (r.key, 'Z', r.withShift), r.expected);
    }
}
} // namespace
} // namespace zorel::zorelui
