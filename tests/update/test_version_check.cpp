// The version check against a local version server: request bodies, retries and dialogs, answers
// applied, forced updates and analytics.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <variant>

#include "client/core/app/ClientServices.h"
#include "client/core/app/EventManager.h"
#include "client/core/app/PackageDef.h"
#include "client/core/app/StartPanel.h"
#include "client/core/data/StringMap.h"
#include "client/core/helpers/Utility.h"
#include "client/update/DADav.h"
#include "client/update/ServerUrlManager.h"
#include "client/update/ServerVersionManager.h"
#include "client/update/UpdateTimeouts.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/device/Application.h"
#include "engine/net/Certificates.h"
#include "platform/StandIns.h"
#include "tests/support/Scratch.h"
#include "tests/support/VersionServer.h"
#include "tests/update/LoadingRecorder.h"

namespace ROZazuvi {
namespace {

namespace fs = std::filesystem;
using engine::LogSeverity;
using fishtest::VersionFault;
using fishtest::VersionServer;

// These texts are written into the text table below, so a test can recognise a dialog or prompt by
// its exact content.
const std::string kNoNetwork = "网络连接失败";
const std::string kGetVersionTips = "正在获取版本信息";

// Runs a player on a scratch folder against a local HTTPS version server. Prompts, pauses and
// progress collect in events in the order they happen, analytics in rows, and calls of ExitGame in
// exits.
class VersionCheckTest : public ::testing::Test {
protected:
    VersionCheckTest() {
        fishtest::writeFile(
            fs::path(Utility::GameDataPath()) / "Config/GlobalText.txt",
            "NO_NETWORK=" + kNoNetwork + "\nUPDATE_GETVERSION_TIPS=" + kGetVersionTips + "\n");
        // An instance left from before could still hold other texts than the file just written.
        StringMapManager::DestroyInstance();
        // The server's certificate comes from the test's own authority, which has to be trusted
        // before a request can succeed.
        engine::net::TrustSettings::setExtraCaFile(ca.writeCaFile(dir.path / "ca.pem"));
        // Two seconds in place of thirty keep the Stall cases short; the destructor puts thirty
        // back.
        UpdateTimeouts::replySeconds = UpdateTimeouts::stallSeconds = 2;
        auto& services = ClientServices::current();
        // A fixed value, which the request bodies must carry as cpsCode.
        services.GetCPS = [] { return std::string("64280"); };
        services.ExitGame = [this] {
            ++exits;
            engine::Application::Quit(0);
        };
        updatetest::recordAnalytics(rows);
        updatetest::recordPausesAndPrompts(this, events);
        auto& bus = EventManager::Instance();
        // Progress is kept as text, such as "progress 10", with " e" or " d" added when the
        // matching flag is set, so an unexpected flag breaks the comparison.
        bus.AddEvent(RIDizadAdiv::LOADING_UPDATE_PROCESS,
                     EventHandler<float, bool, bool>::Of(this, "progress", [this](float p, bool e, bool d) {
                         events.push_back("progress " + std::to_string(static_cast<int>(p)) +
                                          (e ? " e" : "") + (d ? " d" : ""));
                     }));
        panel = StartPanel::Build();
        // Started before its host is handed to Configure, so the addresses built from it lead to a
        // running server.
        versions->start();
        UpdateHosts hosts;
        hosts.versionHost = versions->host();
        DADav::Configure(hosts);
    }
    // The managers, services, addresses, trust settings and timeouts are shared by the whole
    // process, so each is dropped or put back for the next test.
    ~VersionCheckTest() override {
        ServerVersionManager::DestroyInstance();
        EventManager::DestroyInstance();
        StringMapManager::DestroyInstance();
        ClientServices::reset();
        DADav::Configure(UpdateHosts{});
        engine::net::TrustSettings::reset();
        UpdateTimeouts::replySeconds = UpdateTimeouts::stallSeconds = 30;
    }

    // Asked for afresh on each use, because some tests destroy the instance between cases and a
    // kept reference would dangle.
    ServerVersionManager& manager() { return ServerVersionManager::Instance(); }

    // Ticks until `done` holds (or a generous bound passes).
    bool pumpUntil(const std::function<bool()>& done) {
        // The sleep gives the server time to answer between ticks. With at least a millisecond
        // each, 20000 rounds wait 20 seconds or more; if the condition still fails, the result is
        // false and the caller's assertion reports it.
        for (int i = 0; i < 20000 && !done(); ++i) {
            player.tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    // Runs Init until it ends or stops at a dialog.
    engine::Task<> startInit() {
        // The task may come back pending, stopped at a dialog, so callers check its state before
        // going on. It reads the panel pointer and therefore needs a live panel.
        engine::Task<> init = manager().Init();
        pumpUntil([&] { return init.isCompleted() || panel->IsOnDialog(); });
        return init;
    }
    // Both conditions count: the right text without an open dialog is not enough, nor is a dialog
    // with another text.
    bool dialogShows(const std::string& content) const {
        return panel->IsOnDialog() && panel->UpdateTipsText->text == content;
    }
    // Counts the requests the server has received on this path since the fixture was built,
    // including those it answered with a fault.
    size_t queries(const char* path) const { return versions->bodies(path).size(); }

    // The order of these members matters: the player works in the scratch folder, and the server
    // takes a certificate from the authority, so each is declared after what it needs and
    // destroyed before it.
    fishtest::ScratchDir dir;
    engine::Player player{fishtest::playerIn(dir)};
    engine::LogCapture log;
    fishtest::TestCertificates ca;
    std::unique_ptr<VersionServer> versions = VersionServer::https(ca.issue("IP:127.0.0.1"));
    // Set by the constructor and not owned; it must not be used once the panel is released.
    StartPanel* panel = nullptr;
    std::vector<std::string> rows;
    std::vector<std::string> events;
    int exits = 0;
};

TEST_F(VersionCheckTest, RequestBodiesAreCompactJsonInTheirOrderWithNullForWhatIsMissing) {
    // Characters outside ASCII show that the body carries them as they are, not as escapes.
    DADav::CHANNEL = "渠道7";
    engine::Task<> init = startInit();
    ASSERT_TRUE(init.isCompleted());
    // The whole text is compared, so the order of members, the absence of spaces and the null
    // count. The list of one element also proves that a single request was sent.
    EXPECT_EQ(versions->bodies(VersionServer::kClientPath),
              std::vector<std::string>{R"({"appId":"888","platform":"android","channel":"渠道7",)"
                                       R"("packageName":null,"cpsCode":"64280"})"});
    // The second query adds clientVersion in third place; the rest keeps the order of the first.
    EXPECT_EQ(versions->bodies(VersionServer::kSourcePath),
              std::vector<std::string>{R"({"appId":"888","platform":"android","clientVersion":"1.2.27",)"
                                       R"("channel":"渠道7","packageName":null,"cpsCode":"64280"})"});
    for (const char* path : {VersionServer::kClientPath, VersionServer::kSourcePath})
        EXPECT_EQ(versions->contentTypes(path), std::vector<std::string>{"application/json;charset=utf-8"});

    // With the device's stand-ins the platform reports the package identifier.
    std::string error;
    // An empty JSON object is enough to get settings, and the package name then comes from their
    // defaults.
    auto settings = platform::PlatformSettings::fromJson(nlohmann::json::object(), error);
    ASSERT_TRUE(settings) << error;
    platform::installStandIns(*settings);
    EXPECT_EQ(PostClientnData::Current().ToJson(),
              R"({"appId":"888","platform":"android","channel":"渠道7","packageName":"com.fishclient.game",)"
              R"("cpsCode":"64280"})");
    platform::removeStandIns();
}

TEST_F(VersionCheckTest, AnAcceptedAnswerIsAppliedAndTheLoadingScreenHearsOfIt) {
    engine::Task<> init = startInit();
    ASSERT_TRUE(init.isCompleted());
    EXPECT_FALSE(init.isFaulted());
    // The prompt and pause come before the queries. Progress 10 follows the accepted client answer
    // and 20 the accepted answer about client and resources.
    EXPECT_EQ(events, (std::vector<std::string>{"prompt " + kGetVersionTips, "pause true", "progress 10",
                                                "progress 20"}));
    // With no update due, the row leaves out update_ver and ends in if_update=0.
    EXPECT_EQ(rows, std::vector<std::string>{"hot_fix sub_event_name=check_app_ver step_name=check_update "
                                             "current_ver=1.2.27 if_update=0"});
    EXPECT_EQ(DADav::MAIN_URL, "http://127.0.0.1:9/packages");
    EXPECT_EQ(ServerUrlManager::HallServerCount(), 2u);
    // The index starts at zero, so 1 is the second of the two servers.
    EXPECT_EQ(ServerUrlManager::GetHallServerUrl(1), "127.0.0.2");
    EXPECT_EQ(ServerUrlManager::GetHallServerPort(1), 7002u);
    EXPECT_EQ(ServerUrlManager::GateServerUrl(), "https://127.0.0.1:9/gate");
    EXPECT_EQ(ServerUrlManager::PayServerUrl(), "https://127.0.0.1:9/pay");
    // Asserted first because the next lines dereference both answers.
    ASSERT_TRUE(manager().BeforeTavikVersion && manager().ClientAndResVersion);
    EXPECT_EQ(manager().ClientAndResVersion->data->versionInfo->versionList, versions->answers.versionList);
    EXPECT_EQ(manager().BeforeTavikVersion->data->downloadUrl, versions->answers.downloadUrl);
    EXPECT_TRUE(manager().CheckAppVersion());
}

TEST_F(VersionCheckTest, EmptyAddressesOfTheAnswerKeepTheBuiltInOnesExceptThePackageServer) {
    // Read before Init, so it is the address that stood before the answer came.
    const std::string builtInGate = ServerUrlManager::GateServerUrl();
    versions->answers.gateServerUrl = "";
    versions->answers.payServerUrl = "";
    versions->answers.frontResUrl = "";
    versions->answers.hallServers = {};
    ASSERT_TRUE(startInit().isCompleted());
    // An empty gate address in the answer leaves the old one standing, while MAIN_URL has to be
    // empty afterwards, as the answer gave it.
    EXPECT_EQ(ServerUrlManager::GateServerUrl(), builtInGate);
    EXPECT_EQ(ServerUrlManager::PayServerUrl(), "");
    EXPECT_EQ(DADav::MAIN_URL, "");
    EXPECT_EQ(ServerUrlManager::HallServerCount(), 0u);
}

TEST_F(VersionCheckTest, FailedAttemptsAreRetriedOnceThenTheDialogStartsANewCycle) {
    struct Case {
        const char* path;
        VersionFault fault;
    };
    // The faults on the source path come after a good client answer, so both queries are shown to
    // retry in the same way.
    const Case cases[] = {
        {VersionServer::kClientPath, VersionFault::Status500},
        {VersionServer::kClientPath, VersionFault::NotJson},
        {VersionServer::kClientPath, VersionFault::NoData},
        {VersionServer::kClientPath, VersionFault::WrongKind},
        {VersionServer::kClientPath, VersionFault::Stall},
        {VersionServer::kSourcePath, VersionFault::MissingHallServers},
        {VersionServer::kSourcePath, VersionFault::NoData},
        {VersionServer::kSourcePath, VersionFault::Stall},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " fault " + std::to_string(static_cast<int>(c.fault)));
        // A new manager for each case, so that answers kept by the last one cannot stand in for a
        // query.
        ServerVersionManager::DestroyInstance();
        // The server's record grows over all cases, so each case counts from where it began.
        auto before = queries(c.path);
        // Three failures: two attempts of the first cycle, one of the second.
        versions->failNext(c.path, c.fault, 3);
        engine::Task<> init = startInit();
        // Init is still pending at the dialog; the same task goes on after the confirm and is not
        // started again.
        ASSERT_FALSE(init.isCompleted());
        EXPECT_TRUE(dialogShows(kNoNetwork));
        EXPECT_EQ(queries(c.path) - before, 2u) << "the second attempt follows at once, then the dialog";
        bool client = std::string(c.path) == VersionServer::kClientPath;
        // One error line for each failed attempt. The two queries word theirs differently, the
        // client one with "url: " before the address.
        EXPECT_EQ(log.count(LogSeverity::Error,
                            client ? "GetClientVersion fail, url: " + DADav::VERSION_APP_URL
                                   : "GetClientAndResVersion fail  " + DADav::VERSION_SOURCE_URL),
                  2u);
        player.tick();
        EXPECT_EQ(queries(c.path) - before, 2u) << "nothing more until the player confirms";
        panel->ConfirmButton->Click();
        ASSERT_TRUE(pumpUntil([&] { return init.isCompleted(); }));
        EXPECT_FALSE(init.isFaulted());
        // Two attempts before the dialog, then one that takes the third fault and one that
        // succeeds: four in all.
        EXPECT_EQ(queries(c.path) - before, 4u);
        EXPECT_EQ(events.back(), "progress 20");
        // Emptied so that the next case counts its two error lines from zero.
        log.clear();
    }
}

TEST_F(VersionCheckTest, ARefusalIsFinalForTheQueryAndKeepsThePlayerAtTheDialog) {
    // A code other than 0 in a readable answer is a refusal, which is handled apart from the
    // faults above: the query gives up without a second attempt.
    versions->answers.clientCode = 5;
    versions->answers.clientMessage = "closed for maintenance";
    versions->answers.isAllowRegister = false;
    engine::Task<> init = startInit();
    ASSERT_FALSE(init.isCompleted());
    EXPECT_TRUE(dialogShows(kNoNetwork));
    EXPECT_EQ(queries(VersionServer::kClientPath), 1u) << "no second attempt after a refusal";
    EXPECT_FALSE(DADav::isAllowRegister) << "read before the code";
    // A refusal logs two lines, one with the request body and one with code and message. The first
    // has a space before its comma, so it does not match the line of a failed attempt.
    EXPECT_EQ(
        log.count(LogSeverity::Error, "GetClientVersion fail , url: " + DADav::VERSION_APP_URL + " body: {"),
        1u);
    EXPECT_EQ(
        log.count(LogSeverity::Error, "GetClientVersion fail, code: 5, message: closed for maintenance"), 1u);
    // A refused answer is not kept, so code that reads this member must expect it to be empty.
    EXPECT_FALSE(manager().BeforeTavikVersion);

    // The server keeps refusing: every confirm brings one query and the dialog again.
    panel->ConfirmButton->Click();
    // The query count alone would be reached before the answer has been handled; waiting for the
    // dialog as well makes sure the refusal has arrived.
    ASSERT_TRUE(pumpUntil([&] { return queries(VersionServer::kClientPath) == 2 && panel->IsOnDialog(); }));
    EXPECT_FALSE(init.isCompleted());

    // Init is waiting at the dialog, so the answers are copied, changed and handed over whole. The
    // client query now passes and the source query refuses.
    auto a = versions->answers;
    a.clientCode = 0;
    a.sourceCode = 3;
    versions->setAnswers(a);
    panel->ConfirmButton->Click();
    ASSERT_TRUE(pumpUntil([&] { return queries(VersionServer::kSourcePath) == 1 && panel->IsOnDialog(); }));
    EXPECT_EQ(queries(VersionServer::kSourcePath), 1u);
    EXPECT_EQ(log.count(LogSeverity::Error, "GetClientAndResVersion fail  " + DADav::VERSION_SOURCE_URL +
                                                " body: {\"appId\":\"888\""),
              1u);
    // Progress stands at 10: the client answer was accepted, and 20 has to wait for the source
    // answer.
    EXPECT_EQ(events.back(), "progress 10");
    a.sourceCode = 0;
    versions->setAnswers(a);
    panel->ConfirmButton->Click();
    ASSERT_TRUE(pumpUntil([&] { return init.isCompleted(); }));
    EXPECT_FALSE(init.isFaulted());
}

TEST_F(VersionCheckTest, WithoutNetworkNothingIsSentUntilTheNetworkIsBack) {
    engine::Application::setInternetReachability(engine::NetworkReachability::NotReachable);
    engine::Task<> init = startInit();
    // The dialog is the same one a failed query shows, but here no request has gone out.
    EXPECT_TRUE(dialogShows(kNoNetwork));
    panel->ConfirmButton->Click();
    // Several ticks leave room for a stray request to start, which the hit count below would show.
    for (int i = 0; i < 5; ++i) player.tick();
    EXPECT_TRUE(dialogShows(kNoNetwork)) << "the network is tested again after each confirm";
    EXPECT_EQ(versions->server().hits(), 0);
    engine::Application::setInternetReachability(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    panel->ConfirmButton->Click();
    ASSERT_TRUE(pumpUntil([&] { return init.isCompleted(); }));
    // The confirms made while offline have not piled up requests: one client query goes out once
    // the network is back.
    EXPECT_EQ(queries(VersionServer::kClientPath), 1u);
}

TEST_F(VersionCheckTest, ANewerClientBeforeTheSdkStopsStartUpAtTheDownloadDialog) {
    // Both conditions of a forced update are set: beforeTavik is 1 and the offered version, 1.3.0,
    // differs from the running 1.2.27.
    versions->answers.beforeTavik = 1;
    versions->answers.clientVersion = "1.3.0";
    engine::Task<> init = startInit();
    ASSERT_TRUE(init.isFaulted());
    // The stop reaches the caller as an exception from the task, so code that awaits Init cannot
    // carry on by accident.
    EXPECT_THROW(init.result(), ForcedUpdateRequired);
    EXPECT_TRUE(dialogShows(versions->answers.updateDes));
    EXPECT_EQ(queries(VersionServer::kSourcePath), 0u);
    // Not even progress 10 is reported, since the check stops before that step.
    EXPECT_EQ(events, (std::vector<std::string>{"prompt " + kGetVersionTips, "pause true"}));
    const std::string row1 =
        "hot_fix sub_event_name=check_app_ver step_name=check_update current_ver=1.2.27 update_ver=1.3.0 "
        "if_update=1";
    const std::string row3 = "hot_fix sub_event_name=dl_page_popup step_name=click";
    // Showing the dialog adds no row of its own; the click row appears with a press.
    EXPECT_EQ(rows, std::vector<std::string>{row1});
    // Every press opens the download page; the dialog stays.
    panel->ConfirmButton->Click();
    panel->ConfirmButton->Click();
    EXPECT_TRUE(dialogShows(versions->answers.updateDes));
    EXPECT_EQ(engine::Application::openedURLs(),
              (std::vector<std::string>{versions->answers.downloadUrl, versions->answers.downloadUrl}));
    // One row from the check and one for each of the two presses.
    EXPECT_EQ(rows, (std::vector<std::string>{row1, row3, row3}));
}

TEST_F(VersionCheckTest, TheClientVersionAloneOrBeforeTavikAloneDoesNotForceAnUpdate) {
    struct Case {
        int beforeTavik;
        std::string clientVersion;
    };
    // Each case meets one condition and misses the other: beforeTavik with the running version,
    // then a newer version without beforeTavik.
    for (const Case& c : {Case{1, PackageDef::AppVersion}, Case{0, "9.9.9"}}) {
        ServerVersionManager::DestroyInstance();
        rows.clear();
        auto a = versions->answers;
        a.beforeTavik = c.beforeTavik;
        a.clientVersion = c.clientVersion;
        versions->setAnswers(a);
        engine::Task<> init = startInit();
        ASSERT_TRUE(init.isCompleted());
        EXPECT_FALSE(init.isFaulted()) << c.beforeTavik << " " << c.clientVersion;
        EXPECT_FALSE(panel->IsOnDialog());
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_NE(rows[0].find("if_update=0"), std::string::npos) << rows[0];
    }
}

TEST_F(VersionCheckTest, OnlyForceUpdateOneStopsStartUpWithTheRestartDialog) {
    // The value 1 comes last because it leaves its dialog open, and the checks after the loop work
    // on that dialog.
    for (int force : {0, 2, 1}) {
        ServerVersionManager::DestroyInstance();
        rows.clear();
        auto a = versions->answers;
        a.forceUpdate = force;
        versions->setAnswers(a);
        ASSERT_TRUE(startInit().isCompleted());
        // Init has logged its own check_update row; clearing leaves just the row of
        // CheckAppVersion to compare.
        rows.clear();
        bool goOn = manager().CheckAppVersion();
        // The test is for exactly 1, not for nonzero: 2 is logged as if_update=2, yet start-up
        // goes on.
        EXPECT_EQ(goOn, force != 1) << force;
        EXPECT_EQ(rows, std::vector<std::string>{
                            "hot_fix sub_event_name=check_app_ver step_name=check_force_update "
                            "current_ver=1.2.27 if_update=" +
                            std::to_string(force)});
        EXPECT_EQ(panel->IsOnDialog(), force == 1);
    }
    EXPECT_TRUE(dialogShows(versions->answers.latestUpdateDes));
    // Showing the dialog does not quit; the press below does.
    EXPECT_FALSE(engine::Application::quitRequested());
    panel->ConfirmButton->Click();
    // No device to relaunch on: the restart quits.
    EXPECT_TRUE(engine::Application::quitRequested());
    EXPECT_TRUE(panel->IsOnDialog()) << "the dialog does not close itself";
}

TEST_F(VersionCheckTest, AConnectFailureAfterTheStartPanelWentQuitsInsteadOfLooping) {
    // From here the fixture's panel pointer is stale. That is why Init is called directly and
    // awaited with a condition that leaves the panel alone, not through startInit.
    StartPanel::ReleaseInstance();
    player.tick();
    // Far more faults than one cycle uses, so a loop of new cycles would show as more than two
    // queries.
    versions->failNext(VersionServer::kClientPath, VersionFault::Status500, 100);
    engine::Task<> init = manager().Init();
    ASSERT_TRUE(pumpUntil([&] { return init.isCompleted(); }));
    // The task ends as canceled, which counts as completed too, so waiting on isCompleted is
    // enough.
    EXPECT_TRUE(init.isCanceled());
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(queries(VersionServer::kClientPath), 2u);
    EXPECT_EQ(log.count(LogSeverity::Error, "GLaunchSplash is null!"), 1u);
}

TEST_F(VersionCheckTest, WithoutAVersionHostTheBuildsOwnAnswersStand) {
    // Empty hosts replace the server address the constructor had configured.
    DADav::Configure(UpdateHosts{});
    engine::Task<> init = manager().Init();
    // No ticks are needed: with no answer to wait for, Init is finished when the call returns.
    ASSERT_TRUE(init.isCompleted());
    EXPECT_EQ(events, (std::vector<std::string>{"progress 10", "progress 20"}));
    EXPECT_EQ(versions->server().hits(), 0);
    // Without a server answer there is nothing that forces an update, so start-up may go on.
    EXPECT_TRUE(manager().CheckAppVersion());
}

TEST(VersionAnswers, MembersAreReadByNameAndWrongKindsAreRefused) {
    // The unknown member "extra" is skipped, and the port is the largest 32-bit unsigned value,
    // which a signed type could not hold.
    auto r = ClientAndResVersionResponse::Parse(
        R"({"code":0,"extra":[1,2],"data":{"hallServerAddrs":[{"host":"h","port":4294967295}],)"
        R"("versionInfo":{"forceUpdate":1,"versionList":null},"frontResUrl":null}})");
    ASSERT_TRUE(r.data && r.data->hallServerAddrs && r.data->versionInfo);
    EXPECT_EQ(r.data->hallServerAddrs->at(0).port, 4294967295u);
    EXPECT_EQ(r.data->versionInfo->forceUpdate, 1);
    EXPECT_EQ(r.data->versionInfo->versionList, "");
    // A missing object stays empty and must be tested before use, while a missing or null text
    // reads as "".
    EXPECT_FALSE(r.data->latestVersion);
    EXPECT_EQ(r.message, "");

    // Among these, 1.5 is no integer, 2147483648 is one more than a signed 32-bit code can hold,
    // and -1 does not fit an unsigned port. An object in place of the server list is refused too.
    for (const char* bad :
         {"", "[]", "{\"code\":1.5}", "{\"code\":2147483648}", "{\"data\":[]}",
          R"({"data":{"hallServerAddrs":[{"port":-1}]}})", R"({"data":{"hallServerAddrs":{"host":"h"}}})",
          R"({"data":{"gateServerUrl":7}})"})
        EXPECT_ANY_THROW(ClientAndResVersionResponse::Parse(bad)) << bad;
    EXPECT_ANY_THROW(ClientVersionResponse::Parse(R"({"data":{"isAllowRegister":"yes"}})"));
    // Parsing accepts an answer without data and leaves the member empty; it is the query that
    // treats this as a failed attempt.
    EXPECT_FALSE(ClientVersionResponse::Parse(R"({"code":0})").data);
}

}  // namespace
}  // namespace ROZazuvi
