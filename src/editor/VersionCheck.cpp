/*
 * Decides whether a fetched document names a version newer than this build. The document's text is
 * normalised first, then both versions are parsed strictly and compared by core numbers and
 * prerelease identifiers. Text that breaks a rule yields no version, and the answer is then that
 * no update exists.
 */
#include "editor/VersionCheck.h"

#include <optional>

namespace zorel::versioncheck
{
namespace
{
constexpr int maxVersionLength = 128;
// Nine digits reach at most 999999999, which fits an int, so the conversions below cannot
// overflow.
constexpr int maxNumericLength = 9;
constexpr int maxMetadataLength = 32;

bool allDigits (const juce::String& s)
{
    return s.isNotEmpty() && s.containsOnly ("0123456789");
}

bool isIdentifier (const juce::String& s)
{
    return s.isNotEmpty() && s.containsOnly ("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-");
}

// Accepts "0" and "10" but not "01", so two different accepted texts never have the same value.
bool isNumber (const juce::String& s)
{
    return allDigits (s) && s.length() <= maxNumericLength && (s == "0" || ! s.startsWithChar ('0'));
}

// Parts need only be identifiers, so leading zeros as in "001" pass here, while "a..b" fails on
// its empty part.
bool validMetadata (const juce::String& metadata)
{
    if (metadata.isEmpty() || metadata.length() > maxMetadataLength)
        return false;
    for (const auto& part : juce::StringArray::fromTokens (metadata, ".", {}))
        if (! isIdentifier (part))
            return false;
    return ! metadata.endsWithChar ('.');
}

// An empty prerelease list marks a full release, which compare ranks above its prereleases.
struct Version
{
    std::array<int, 3> core {};
    juce::StringArray prerelease;
};

// Keeps empty parts so that callers can reject them: "1..2" gives "1", an empty part and "2", and
// empty text gives one empty part.
juce::StringArray splitKeepingEmpty (const juce::String& text)
{
    juce::StringArray parts;
    int start = 0;
    for (;;)
    {
        const auto dot = text.indexOfChar (start, '.');
        if (dot < 0)
        {
            parts.add (text.substring (start));
            return parts;
        }
        parts.add (text.substring (start, dot));
        start = dot + 1;
    }
}

std::optional<Version> parse (juce::String text)
{
    if (text.isEmpty() || text.length() > maxVersionLength)
        return std::nullopt;
    if (text.startsWithChar ('v'))
        text = text.substring (1);
    // Build metadata takes no part in precedence, but it is shown: text that is
    // no metadata makes no version.
    if (const auto plus = text.indexOfChar ('+'); plus >= 0)
    {
        if (! validMetadata (text.substring (plus + 1)))
            return std::nullopt;
        text = text.substring (0, plus);
    }

    // The first dash ends the core, and later ones belong to the prerelease: "1.0.0-beta-2" splits
    // into "1.0.0" and "beta-2".
    const auto dash = text.indexOfChar ('-');
    const auto coreText = dash >= 0 ? text.substring (0, dash) : text;
    const auto core = splitKeepingEmpty (coreText);
    if (core.size() != 3)
        return std::nullopt;

    Version version;
    for (int i = 0; i < 3; ++i)
    {
        if (! isNumber (core[i]))
            return std::nullopt;
        version.core[static_cast<std::size_t> (i)] = core[i].getIntValue();
    }

    if (dash >= 0)
    {
        const auto pre = text.substring (dash + 1);
        if (pre.isEmpty())
            return std::nullopt;
        for (const auto& id : splitKeepingEmpty (pre))
        {
            // An identifier made of digits must also be a proper number, so "beta.01" is refused
            // while "beta.0a" is accepted.
            if (! isIdentifier (id) || (allDigits (id) && ! isNumber (id)))
                return std::nullopt;
            version.prerelease.add (id);
        }
    }
    return version;
}

// Numbers compare by value, so 9 comes before 10, which text order would reverse. A number ranks
// below an identifier with letters or dashes, and two of those compare as case-sensitive text.
int compareIdentifiers (const juce::String& a, const juce::String& b)
{
    if (a == b)
        return 0;
    const bool numericA = allDigits (a), numericB = allDigits (b);
    if (numericA && numericB)
        return a.getIntValue() < b.getIntValue() ? -1 : 1;
    if (numericA != numericB)
        return numericA ? -1 : 1;
    return a.compare (b) < 0 ? -1 : 1;
}

int compare (const Version& a, const Version& b)
{
    for (std::size_t i = 0; i < 3; ++i)
        if (a.core[i] != b.core[i])
            return a.core[i] < b.core[i] ? -1 : 1;
    // With equal cores, a version without a prerelease ranks higher: 1.0.0 is above 1.0.0-rc.
    if (a.prerelease.isEmpty() || b.prerelease.isEmpty())
        return a.prerelease.isEmpty() == b.prerelease.isEmpty() ? 0 : (a.prerelease.isEmpty() ? 1 : -1);
    const auto n = juce::jmin (a.prerelease.size(), b.prerelease.size());
    for (int i = 0; i < n; ++i)
        if (const auto c = compareIdentifiers (a.prerelease[i], b.prerelease[i]); c != 0)
            return c;
    // When all shared identifiers match, the longer list ranks higher: alpha is below alpha.1.
    return a.prerelease.size() == b.prerelease.size() ? 0 : (a.prerelease.size() < b.prerelease.size() ? -1 : 1);
}
} // namespace

juce::String normaliseVersion (const juce::String& input)
{
    auto text = input.startsWithChar ('v') ? input.substring (1) : input;

    // Only the part after the last dash is examined. "v1.2.0-3" becomes "1.2.0" and "1.2.0-beta-4"
    // becomes "1.2.0-beta", but "1.2.0-rc.1" stays whole because its tail is not all digits.
    // "1.2.0-03" becomes empty, which later fails to parse.
    if (const auto dash = text.lastIndexOfChar ('-'); dash >= 0)
    {
        const auto tail = text.substring (dash + 1);
        if (allDigits (tail))
            text = tail.startsWithChar ('0') ? juce::String() : text.substring (0, dash);
    }
    return text;
}

// Equal versions give false, as do versions that differ only in build metadata, which parse drops.
bool isNewerVersion (const juce::String& latest, const juce::String& current)
{
    const auto a = parse (latest), b = parse (current);
    return a.has_value() && b.has_value() && compare (*a, *b) > 0;
}

UpdateCheckResult evaluateLatestDocument (int status, const juce::var& document)
{
    // A document that is no object, lacks the property or holds a non-string there leads to empty
    // text, and so to no update.
    const auto* version = document.getDynamicObject() != nullptr
                              ? document.getDynamicObject()->getProperties().getVarPointer ("version")
                              : nullptr;
    const auto text = normaliseVersion (version != nullptr && version->isString() ? version->toString() : juce::String());
    if (status != 200)
        return {};
    if (! isNewerVersion (text, currentVersion))
        return {};
    return { true, text };
}
} // namespace zorel::versioncheck
