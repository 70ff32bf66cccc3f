// The update check: version precedence and normalisation, the transport against
// a server on 127.0.0.1 (never the network), the thread's end with the last
// processor, and the notice in real windows.

#include <gtest/gtest.h>

#include "editor/PluginEditor.h"
#include "editor/TutorialPanel.h"
#include "editor/UpdateChecker.h"
#include "editor/VersionCheck.h"
#include "processor/PluginProcessor.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"
#include "support/ui/DesktopWindow.h"
#include "support/ui/GuiTest.h"
#include "support/ui/MouseDrivers.h"
#include "support/ui/Snapshots.h"
#include "ui/ZorelModalDialog.h"

namespace zorel
{
namespace
{
using versioncheck::evaluateLatestDocument;
using versioncheck::isNewerVersion;
using Server = test::LoopbackHttpServer;

// Wraps a version in a document shaped like the server's. The parameter is a var so that a test
// can pass a number as well as text, and the extra property shows that other fields do not disturb
// the result. The var takes a counted reference to the object and frees it.
versioncheck::UpdateCheckResult resultFor (const juce::var& version, int status = 200)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("version", version);
    object->setProperty ("notes", "ignored");
    return evaluateLatestDocument (status, juce::var (object));
}

TEST (VersionCheck, NewerVersionsAreFoundAndShownNormalised)
{
    // The versions are compared with the running 1.0.0. A leading v is dropped, and a purely
    // numeric suffix such as the 7 in 1.2.3-7 is left out of the shown text, yet 0 and 07 in that
    // place reject the whole version. Prereleases of 1.0.0 come before it, so they give no notice.
    // Wrong part counts, leading zeros, empty or overlong pieces and line breaks are refused, so
    // such text does not get into the notice.
    struct Case
    {
        const char* version;
        const char* shown; // null: no notice
    } cases[] = {
        { "1.0.1", "1.0.1" },         { "1.1.0", "1.1.0" },       { "2.0.0", "2.0.0" },
        { "v1.2.0", "1.2.0" },        { "1.0.1-beta", "1.0.1-beta" }, { "1.2.3-7", "1.2.3" },
        { "1.0.1+build.5", "1.0.1+build.5" },
        { "1.0.0", nullptr },         { "0.9.9", nullptr },       { "1.0.0-beta", nullptr },
        { "1.0.0-rc.1", nullptr },    { "1.2.3-07", nullptr },    { "1.2.3-0", nullptr },
        { "1.1", nullptr },           { "1.0.0.0", nullptr },     { "01.2.3", nullptr },
        { "1.2.3-", nullptr },        { "1.2.x", nullptr },       { "", nullptr },
        { "1.0.1+\nvisit evil.example for the update", nullptr }, { "1.0.1+", nullptr },
        { "1.0.1+build..5", nullptr }, { "1.0.1+aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", nullptr },
        { "1234567890.0.0", nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("\"") + c.version + "\"");
        const auto result = resultFor (juce::String (c.version));
        EXPECT_EQ (result.updateAvailable, c.shown != nullptr);
        // No update also means an empty version text, so a refused string is not carried along in
        // the result.
        EXPECT_EQ (result.latestVersion, c.shown != nullptr ? juce::String (c.shown) : juce::String());
    }
    // Each of the next three fails for one reason: a number above 1.0.0 that is no string, a newer
    // version under status 404, and an array where an object is needed.
    EXPECT_FALSE (resultFor (juce::var (2.0)).updateAvailable) << "a number is no version";
    EXPECT_FALSE (resultFor ("1.2.0", 404).updateAvailable);
    EXPECT_FALSE (evaluateLatestDocument (200, juce::JSON::parse ("[\"1.2.0\"]")).updateAvailable);
}

TEST (VersionCheck, PrereleasesOrderAsSemanticVersioningSays)
{
    // Listed from oldest to newest, so a position in the array is also the rank. Numeric
    // identifiers come before textual ones (alpha.1 before alpha.beta) and compare as numbers:
    // beta.2 comes before beta.11, which a comparison of the text would reverse.
    const char* chain[] = { "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2",
                            "1.0.0-beta.11", "1.0.0-rc.1", "1.0.0" };
    const int n = (int) std::size (chain);
    // Runs all 64 ordered pairs, so each order is also checked the other way round, and a version
    // against itself must not count as newer.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            EXPECT_EQ (isNewerVersion (chain[i], chain[j]), i > j) << chain[i] << " against " << chain[j];
    EXPECT_FALSE (isNewerVersion ("1.0.0+a", "1.0.0+b")) << "metadata takes no part";
}

// A fetcher against the loopback server, as the check runs it.
versioncheck::UpdateCheckResult fetchFrom (const juce::URL& address, HttpsFetcher::Limits limits = {})
{
    // The flag admits the plain http address of the loopback server. A fetcher built without it
    // refuses that address, as a later test shows.
    FrameworkHttpsFetcher fetcher (limits, true);
    // The first argument stands for the user's setting and answers yes, so the result depends on
    // the transport and the reply alone.
    return UpdateChecker::fetchLatestVersion ([] { return true; }, fetcher, address);
}

TEST (UpdateTransport, OnlyAWholeTimelyBodyWithStatus200Counts)
{
    {
        // The accepted case comes first: this same body gives an update here, so the cases below
        // that reuse it fail because of what they change around it.
        Server server (Server::json ("{\"version\":\"1.2.0\"}"));
        EXPECT_EQ (fetchFrom (server.url()), (versioncheck::UpdateCheckResult { true, "1.2.0" }));
        const auto request = server.lastRequest();
        EXPECT_TRUE (request.startsWith ("GET /zorel/downloads/latest.json ")) << request;
        EXPECT_TRUE (request.contains ("Accept: application/json\r\n"));
        EXPECT_TRUE (request.contains ("User-Agent: ZOREL\r\n"));
    }
    struct Case
    {
        const char* name;
        Server::Reply reply;
    };
    auto big = Server::json ("{\"version\":\"1.2.0\",\"pad\":\"");
    // The padding alone is 1048577 characters, one more than a mebibyte. The document is closed
    // properly afterwards and names a newer version, so its size is the reason for refusing it.
    big.body.append (juce::String::repeatedString ("x", 1048577).toRawUTF8(), 1048577);
    big.body.append ("\"}", 2);
    auto slow = Server::json ("{\"version\":\"1.2.0\"}");
    // The content is valid but arrives slowly, so that it runs past the shortened body limit set
    // below.
    slow.dribbleMs = 60;
    auto toHttp = Server::json ("{}", 302);
    toHttp.head << "Location: http://127.0.0.1:9/zorel/downloads/latest.json\r\n";
    auto toOtherHost = Server::json ("{}", 301);
    toOtherHost.head << "Location: https://other.example/zorel/downloads/latest.json\r\n";
    Case cases[] = {
        { "404 with a valid body", Server::json ("{\"version\":\"1.2.0\"}", 404) },
        { "over a mebibyte", big },
        { "a version that is no string", Server::json ("{\"version\":1.2}") },
        { "not JSON", Server::json ("version 1.2.0") },
        { "slower than the body limit", slow },
        { "a redirect to http", toHttp },
        { "a redirect to another https host", toOtherHost },
    };
    HttpsFetcher::Limits quick;
    // Only the body limit is shortened and the others keep their defaults. This lets the slow case
    // end after about half a second.
    quick.bodyTimeoutMs = 500;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new server for each case starts the request count at zero, so a repeated attempt after
        // a failure would show up as two.
        Server server (c.reply);
        EXPECT_FALSE (fetchFrom (server.url(), quick).updateAvailable);
        EXPECT_EQ (server.requests(), 1) << "one request, no redirect followed";
    }
}

TEST (UpdateTransport, NothingIsAskedWhenTheSettingSaysNoOrTheAddressIsNotHttps)
{
    // The server holds a newer version, so a request that slipped through would also show in the
    // result.
    Server server (Server::json ("{\"version\":\"1.2.0\"}"));
    FrameworkHttpsFetcher fetcher ({}, true);
    // The two refusals are kept apart: here the address is acceptable and the setting says no,
    // below the setting says yes and the fetcher refuses plain http.
    EXPECT_FALSE (UpdateChecker::fetchLatestVersion ([] { return false; }, fetcher, server.url()).updateAvailable);
    FrameworkHttpsFetcher strict;
    EXPECT_FALSE (UpdateChecker::fetchLatestVersion ([] { return true; }, strict, server.url()).updateAvailable);
    // A request sent late from another thread would need time to arrive, so the count is read
    // after a short wait.
    juce::Thread::sleep (100);
    EXPECT_EQ (server.requests(), 0);

    EXPECT_TRUE (FrameworkHttpsFetcher::isAllowedAddress (juce::URL ("https://downloads.zraudio.example/x"), false));
    EXPECT_FALSE (FrameworkHttpsFetcher::isAllowedAddress (juce::URL ("http://downloads.zraudio.example/x"), true));
    EXPECT_FALSE (FrameworkHttpsFetcher::isAllowedAddress (juce::URL ("http://127.0.0.2/x"), true));
    EXPECT_EQ (UpdateChecker::defaultAddress().getScheme(), "https");
    EXPECT_TRUE (UpdateChecker::defaultAddress().toString (false).endsWith ("/zorel/downloads/latest.json"));
}

TEST (UpdateTransport, TheLastProcessorEndsAFetchThatHangsAndJoinsTheThread)
{
    // This server takes the request and sends no answer, which keeps the fetch pending while the
    // processors are destroyed.
    Server server ([] { Server::Reply r; r.silent = true; return r; }());
    // Has to be in place before the first processor exists, because creating a processor starts
    // the check with whatever transport is set then.
    const UpdateChecker::ScopedTransport transport (server.url(), [] { return std::make_unique<FrameworkHttpsFetcher> (HttpsFetcher::Limits {}, true); });
    // The path leads to no file, so the defaults apply and the check runs, independent of the
    // settings on the machine.
    const test::ScopedEnv settings ("ZOREL_SETTINGS_FILE", "/nonexistent/zorel-settings.xml");

    // A weak pointer watches the checker without keeping it alive. With a shared one the test
    // itself would be an owner, and the last processor could not end it.
    std::weak_ptr<UpdateChecker> checker;
    {
        auto first = std::make_unique<ZorelAudioProcessor>();
        auto second = std::make_unique<ZorelAudioProcessor>();
        checker = UpdateChecker::shared (nullptr);
        ASSERT_TRUE (checker.lock()->isChecking());
        // Polls for up to 100 * 20 ms, two seconds, so that the processors are released during a
        // fetch and not before it has begun.
        for (int i = 0; i < 100 && server.requests() == 0; ++i)
            juce::Thread::sleep (20);
        ASSERT_EQ (server.requests(), 1) << "the fetch is under way";
        first.reset();
        EXPECT_FALSE (checker.expired()) << "a living processor keeps it";
        // Times only the release of the last processor, which has to stop the pending fetch and
        // wait for the thread.
        const auto started = juce::Time::getMillisecondCounterHiRes();
        second.reset();
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 5000.0);
    }
    EXPECT_TRUE (checker.expired()) << "gone, its thread joined";
    EXPECT_FALSE (UpdateChecker::latestResult().updateAvailable);
}

// Runs the check against a loopback server while real windows are open, to see which of them shows
// the notice and what follows it.
class UpdateNotice : public test::GuiTest
{
protected:
    ~UpdateNotice() override
    {
        // Windows and editors go before the processors they depend on. Releasing the last
        // processor ends the checker while the server and the transport, which are members, still
        // exist.
        windows.clear();
        editors.clear();
        processors.clear();
    }

    // Each window gets its own processor, as separate instances in one host would. A step of 960
    // puts the windows at x = 40 and x = 1000, so they lie side by side. Nothing is pumped here,
    // so the caller decides how long to wait.
    ZorelAudioProcessorEditor& open()
    {
        processors.push_back (std::make_unique<ZorelAudioProcessor>());
        editors.push_back (std::make_unique<ZorelAudioProcessorEditor> (*processors.back()));
        windows.push_back (std::make_unique<test::DesktopWindow> (*editors.back(), juce::Point<int> (40 + 960 * (int) windows.size(), 40)));
        return *editors.back();
    }

    // Matches by name as well as by type, because other dialogs use the same class.
    static ZorelModalDialog* noticeOver (juce::Component& editor)
    {
        auto* dialog = dynamic_cast<ZorelModalDialog*> (ZorelFullWidthOverlay::currentFor (editor));
        return dialog != nullptr && dialog->getName() == "Update available!" ? dialog : nullptr;
    }

    // Each test opens its windows in a process that has not started up yet.
    ZorelAudioProcessorEditor::ScopedFreshStartup freshStartup;
    // Members are built in this order: the server first, since the transport asks it for its
    // address, and both before any processor can start a check. The leading v in the reply lets
    // the tests see the normalised version.
    Server server { Server::json ("{\"version\":\"v1.2.0\"}") };
    UpdateChecker::ScopedTransport transport { server.url(), [] { return std::make_unique<FrameworkHttpsFetcher> (HttpsFetcher::Limits {}, true); } };
    std::vector<std::unique_ptr<ZorelAudioProcessor>> processors;
    std::vector<std::unique_ptr<ZorelAudioProcessorEditor>> editors;
    std::vector<std::unique_ptr<test::DesktopWindow>> windows;
};

TEST_F (UpdateNotice, TwoWindowsShowOneNoticeAndItsBoxTurnsTheCheckOffInBoth)
{
    // Written before the first processor, which starts the check. The tutorial is off, so it
    // cannot take the place of the notice.
    ASSERT_TRUE ((sandbox / "settings.xml").replaceWithText ("<ZorelSettings checkForUpdatesOnStartup=\"1\" tutorialOnStartup=\"0\"/>"));
    // This processor has no editor. It starts the check and keeps it alive, so that the result is
    // known before either window opens.
    processors.push_back (std::make_unique<ZorelAudioProcessor>());
    ASSERT_TRUE (pumpUntil ([] { return UpdateChecker::latestResult().updateAvailable; }, 10000));
    EXPECT_EQ (UpdateChecker::latestResult().latestVersion, "1.2.0");

    auto& first = open();
    auto& second = open();
    // Either window may be the one that shows the notice, so the test accepts both and sorts out
    // afterwards which it was.
    ASSERT_TRUE (pumpUntil ([&] { return noticeOver (first) != nullptr || noticeOver (second) != nullptr; }));
    // Gives the other window time to put up a second notice, which would be wrong.
    pump (300);
    auto* notice = noticeOver (first) != nullptr ? noticeOver (first) : noticeOver (second);
    auto& shownIn = noticeOver (first) != nullptr ? first : second;
    auto& other = &shownIn == &first ? second : first;
    EXPECT_EQ (noticeOver (other), nullptr) << "one notice in the process";
    EXPECT_EQ (notice->getMessage(), "to download the latest version: 1.2.0\n(current version: 1.0.0)");
    ASSERT_NE (notice->getLink(), nullptr);
    EXPECT_EQ (notice->getLink()->getButtonText(), "Visit " + UpdateChecker::productPage().toString (false));
    ASSERT_NE (notice->getCheckbox(), nullptr);
    EXPECT_TRUE (notice->getCheckbox()->getToggleState());

    test::writeSnapshot (test::renderComponent (shownIn), "update-notice");
    test::PeerMouse mouse (shownIn);
    auto* box = notice->getCheckbox();
    mouse.click (shownIn.getLocalPoint (box, box->getLocalBounds().getCentre()).toFloat());
    // The box was clicked in one window, but the change has to appear in the settings and the
    // setup menu of both.
    for (auto* editor : { &first, &second })
    {
        EXPECT_FALSE (editor->settings().checkForUpdatesOnStartup);
        EXPECT_FALSE (editor->getPerformancePanel()->setupPanel.menuCheckForUpdates);
    }
    // Read back while the notice is still open, so the choice does not wait for the dialog to be
    // closed.
    EXPECT_FALSE (ZorelSettings::load (sandbox / "settings.xml").checkForUpdatesOnStartup) << "written at once";
}

TEST_F (UpdateNotice, TheTutorialFollowsOnlyOnceTheNoticeIsClosed)
{
    // Both options are on, so the two overlays compete for the same window and their order becomes
    // visible.
    ASSERT_TRUE ((sandbox / "settings.xml").replaceWithText ("<ZorelSettings checkForUpdatesOnStartup=\"1\" tutorialOnStartup=\"1\"/>"));
    processors.push_back (std::make_unique<ZorelAudioProcessor>());
    ASSERT_TRUE (pumpUntil ([] { return UpdateChecker::latestResult().updateAvailable; }, 10000));

    auto& first = open();
    ASSERT_TRUE (pumpUntil ([&] { return noticeOver (first) != nullptr; }));
    pump (300);
    // One overlay is current at a time, so finding the notice here after 300 ms means the tutorial
    // has not replaced it.
    EXPECT_EQ (ZorelFullWidthOverlay::currentFor (first), noticeOver (first)) << "the tutorial waits";
    // Ends the dialog from code, without a click, which is what the tutorial is waiting for.
    noticeOver (first)->finish (1);
    ASSERT_TRUE (pumpUntil ([&] { return dynamic_cast<TutorialPanel*> (ZorelFullWidthOverlay::currentFor (first)) != nullptr; }))
        << "the tutorial follows the notice";
    // The dismissal is not awaited here. The last line of the test checks that it completed and
    // that nothing came after it.
    ZorelFullWidthOverlay::currentFor (first)->dismissOverlay ({});

    auto& second = open();
    // Time enough for the notice or the tutorial to appear in the second window, if either were
    // decided per window.
    pump (400);
    EXPECT_EQ (ZorelFullWidthOverlay::currentFor (second), nullptr) << "a later window shows neither";
    EXPECT_TRUE (pumpUntil ([&] { return ZorelFullWidthOverlay::currentFor (first) == nullptr; }));
}
} // namespace
} // namespace zorel
