#pragma once

#include <juce_core/juce_core.h>

namespace zorel::versioncheck
{
// What the update check found: a newer released version, or nothing.
struct UpdateCheckResult
{
    bool updateAvailable = false;
    juce::String latestVersion;

    bool operator== (const UpdateCheckResult&) const = default;
};

inline constexpr const char* currentVersion = "1.0.0";

// One leading "v" goes; a trailing "-" with digits only goes too, or, when those
// digits begin with "0", the whole text.
juce::String normaliseVersion (const juce::String& text);

// Semantic-versioning precedence over exactly three numeric core parts; false
// when either text does not parse. Build metadata must be dot-separated
// identifiers of [0-9A-Za-z-], at most 32 characters in all, so that server
// text that is no version never reaches the notice.
bool isNewerVersion (const juce::String& latest, const juce::String& current);

// The result for a fetched document: its string "version", normalised, when
// the status is 200 and it is newer than this build.
UpdateCheckResult evaluateLatestDocument (int status, const juce::var& document);
} // namespace zorel::versioncheck
